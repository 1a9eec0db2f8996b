// What every window of the system runs when it loads.
#pragma once

class QAbstractButton;
class QLocale;
class QWidget;

namespace tervane {

// Twips (1/1440 inch) to device-independent pixels on `widget`'s screen.
int TwipsToPixels(int twips, const QWidget* widget = nullptr);

// Gives `widget` its place and size in twips, as a form's design gives them.
void SetTwipsGeometry(QWidget* widget, int left, int top, int width, int height);

// The same for a control being created; returns it.
template <class W>
W* PlaceInTwips(W* widget, int left, int top, int width, int height) {
    SetTwipsGeometry(widget, left, top, width, height);
    return widget;
}

// Widens the controls of a window laid out in fixed places until every caption fits: a longer
// language must not cut a label or a button. A caption grows to the right; what stands to its
// right in the same row moves along, a text box keeping its right edge; buttons standing in one
// column keep one width; a frame or the window grows when its controls need it. Returns how many
// pixels wider the window became.
int FitTexts(QWidget* window);

// Moves `window` to the middle of the primary screen.
void CentreOnScreen(QWidget* window);

// The Windows locale number of a locale (1033 for US English, 1041 for Japanese ...), 0 when
// it has none we know.
int WindowsLocaleNumber(const QLocale& locale);

// Gives `form` and its controls the platform's general GUI font face, keeping each control's
// bold, italic and size, and raising small sizes to 9 points for Chinese, Japanese and Korean
// user locales and 8 points for others. `localeNumber` 0 means the user's locale.
void SetFormFonts(QWidget* form, int localeNumber = 0);

// Queues a click of `button`: its click handlers run from the message loop once the current
// call chain has returned, whether the button is hidden or disabled. Nothing runs when the
// button is gone by then.
void PostClick(QAbstractButton* button);

}  // namespace tervane
