/*
 * Prepares a window laid out in fixed places: positions in twips become pixels, fonts take the
 * platform's face, and controls widen until their captions fit. FitTexts works through
 * FitChildren, which measures each control with CaptionWidth, makes room with Grow and calls
 * itself for group boxes. The measuring uses the controls' current fonts, so SetFormFonts has to
 * run before FitTexts, and CentreOnScreen after it, since it uses the window's final size.
 */
#include "FormSetup.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include "WorkGate.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace tervane {

// Without a widget or its screen the primary screen counts, and without any screen 96 dpi. At 96
// dpi a pixel is 15 twips: 1440 twips give 96 pixels, and 100 twips give 6.67, rounded to 7.
int TwipsToPixels(int twips, const QWidget* widget) {
    const QScreen* screen =
        widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

void SetTwipsGeometry(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(TwipsToPixels(left, widget), TwipsToPixels(top, widget),
                        TwipsToPixels(width, widget), TwipsToPixels(height, widget));
}

namespace {

// The width a control needs to show its caption whole, or 0 for a control without one (or
// one that wraps its text).
int CaptionWidth(const QWidget* w) {
    const auto advance = [w](const QString& text) {
        // The ampersand marks the shortcut letter and takes no width of its own on screen.
        return w->fontMetrics().horizontalAdvance(QString(text).remove(u'&'));
    };
    const QStyle* style = w->style();
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        return label->wordWrap() || label->text().contains(u'\n') ? 0 : advance(label->text()) + 2;
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        const bool check = qobject_cast<const QCheckBox*>(w);
        const int indicator = style->pixelMetric(
            check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr, w);
        const int spacing = style->pixelMetric(
            check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, nullptr,
            w);
        return advance(static_cast<const QAbstractButton*>(w)->text()) + indicator + spacing + 6;
    }
    if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        return advance(button->text()) + 2 * style->pixelMetric(QStyle::PM_ButtonMargin) + 4;
    }
    // Group boxes end up here too; FitChildren sizes them by their contents instead.
    return 0;
}

// QRect's bottom is the last row inside it, so touching counts: a control with top 10 and height
// 20 ends at 29 and shares a row with one starting at 29, but not with one starting at 30.
bool SameRow(const QRect& a, const QRect& b) {
    return a.top() <= b.bottom() && b.top() <= a.bottom();
}

// Widens `w`, which the container shows at `before`, by `more` pixels, moving what its growth
// would now cover.
void Grow(QWidget* w, const QRect& before, int more) {
    w->resize(w->width() + more, w->height());
    const int right = w->geometry().right();
    // Only siblings that stood right of the old edge and are now covered, or closer than three
    // free pixels, have to move. If `w` ended at 59 and now ends at 79, a control at 70 shifts by
    // 79 + 4 - 70 = 13 to 83, while one already at 83 stays.
    for (QWidget* other : w->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect at = other->geometry();
        if (other == w || at.left() <= before.right() || at.left() > right + 3 ||
            !SameRow(at, before)) {
            continue;
        }
        const int shift = right + 4 - at.left();
        if (qobject_cast<QLineEdit*>(other)) {
            other->setGeometry(at.adjusted(shift, 0, 0, 0));  // a box keeps its right edge
            continue;
        }
        // A button moves with the column of buttons it stands in.
        for (QWidget* mate :
             w->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Compares with the position saved in `at`, since `other` itself may have moved by
            // now. Buttons of the column move even when they stand in other rows. They land at
            // right + 4, beyond the limit tested above, so the outer loop does not shift them a
            // second time.
            if (mate == other || (qobject_cast<QPushButton*>(other) &&
                                  qobject_cast<QPushButton*>(mate) && mate->x() == at.left())) {
                mate->move(mate->pos() + QPoint(shift, 0));
            }
        }
    }
}

// Fits the captions of `container`'s controls; returns how many pixels wider it has to be.
int FitChildren(QWidget* container) {
    const QList<QWidget*> children = container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    int rightmost = 0;
    for (const QWidget* child : children) {
        rightmost = std::max(rightmost, child->geometry().right());
    }
    // The free space right of the rightmost control, measured before anything grows, so that the
    // container can keep it afterwards.
    const int margin = container->width() - 1 - rightmost;
    for (QWidget* child : children) {
        // Read afresh for each child, because growing an earlier one may have moved or narrowed
        // this one.
        const QRect before = child->geometry();
        int more = 0;
        if (qobject_cast<QGroupBox*>(child)) {
            // The frame's own controls are fitted first; what they lack in width is what the frame
            // has to grow by in this container.
            more = FitChildren(child);
        } else if (const int needed = CaptionWidth(child); needed > child->width()) {
            more = needed - child->width();
        }
        if (more > 0) {
            Grow(child, before, more);
        }
    }
    // Buttons standing in one column take the widest one's width.
    std::map<int, std::vector<QPushButton*>> columns;
    // Grouped only after the growing, when positions and widths are up to date. A column is the
    // buttons with exactly the same x.
    for (QWidget* child : children) {
        if (auto* button = qobject_cast<QPushButton*>(child)) {
            columns[button->x()].push_back(button);
        }
    }
    for (const auto& [left, buttons] : columns) {
        int widest = 0;
        for (const QPushButton* button : buttons) {
            widest = std::max(widest, button->width());
        }
        for (QPushButton* button : buttons) {
            button->resize(widest, button->height());
        }
    }
    // In a container 300 wide whose rightmost control ended at 289, the margin is 10. If that
    // control now ends at 309, the container needs 309 + 1 + 10 = 320, and 20 is returned. Without
    // children the result is 0.
    int needed = 0;
    for (const QWidget* child : children) {
        needed = std::max(needed, child->geometry().right() + 1 + margin);
    }
    return std::max(0, needed - container->width());
}

}  // namespace

int FitTexts(QWidget* window) {
    const int more = FitChildren(window);
    if (more > 0) {
        const int width = window->width() + more;
        // Equal limits mean a window of fixed width, which a plain resize could not widen: both
        // limits have to move. For other windows the minimum rises as well, so that the operator
        // cannot shrink the window back to where captions are cut.
        if (window->minimumWidth() == window->maximumWidth()) {
            window->setFixedWidth(width);
        } else {
            window->setMinimumWidth(std::max(window->minimumWidth(), width));
            window->resize(width, window->height());
        }
    }
    return more;
}

void CentreOnScreen(QWidget* window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // The screen's own origin is added because the primary screen need not start at 0,0 on a
        // desktop of several screens.
        window->move(area.x() + (area.width() - window->width()) / 2,
                     area.y() + (area.height() - window->height()) / 2);
    }
}

int WindowsLocaleNumber(const QLocale& locale) {
    struct Entry {
        QLocale::Language language;
        QLocale::Territory territory;  // AnyTerritory: the language's main locale
        int number;
    };
    static const Entry table[] = {
        {QLocale::Chinese, QLocale::Taiwan, 1028},
        {QLocale::Chinese, QLocale::HongKong, 3076},
        {QLocale::Chinese, QLocale::Singapore, 4100},
        {QLocale::Chinese, QLocale::Macao, 5124},
        {QLocale::Chinese, QLocale::AnyTerritory, 2052},
        {QLocale::Danish, QLocale::AnyTerritory, 1030},
        {QLocale::German, QLocale::Switzerland, 2055},
        {QLocale::German, QLocale::Austria, 3079},
        {QLocale::German, QLocale::AnyTerritory, 1031},
        {QLocale::English, QLocale::UnitedKingdom, 2057},
        {QLocale::English, QLocale::Australia, 3081},
        {QLocale::English, QLocale::Canada, 4105},
        {QLocale::English, QLocale::NewZealand, 5129},
        {QLocale::English, QLocale::Ireland, 6153},
        {QLocale::English, QLocale::AnyTerritory, 1033},
        {QLocale::Spanish, QLocale::Mexico, 2058},
        {QLocale::Spanish, QLocale::AnyTerritory, 3082},
        {QLocale::French, QLocale::Belgium, 2060},
        {QLocale::French, QLocale::Canada, 3084},
        {QLocale::French, QLocale::Switzerland, 4108},
        {QLocale::French, QLocale::AnyTerritory, 1036},
        {QLocale::Italian, QLocale::Switzerland, 2064},
        {QLocale::Italian, QLocale::AnyTerritory, 1040},
        {QLocale::Japanese, QLocale::AnyTerritory, 1041},
        {QLocale::Korean, QLocale::AnyTerritory, 1042},
        {QLocale::Dutch, QLocale::Belgium, 2067},
        {QLocale::Dutch, QLocale::AnyTerritory, 1043},
        {QLocale::NorwegianBokmal, QLocale::AnyTerritory, 1044},
        {QLocale::NorwegianNynorsk, QLocale::AnyTerritory, 2068},
        {QLocale::Portuguese, QLocale::Portugal, 2070},
        {QLocale::Portuguese, QLocale::AnyTerritory, 1046},
        {QLocale::Swedish, QLocale::AnyTerritory, 1053},
    };
    // Traditional Chinese script without a territory we list is Taiwan's.
    if (locale.language() == QLocale::Chinese &&
        locale.script() == QLocale::TraditionalChineseScript &&
        locale.territory() != QLocale::HongKong && locale.territory() != QLocale::Macao) {
        // Hong Kong and Macao are excepted above so that they reach their own rows, 3076 and 5124.
        return 1028;
    }
    // The first match wins, so a language's AnyTerritory row has to stand after its rows with a
    // territory, or it would hide them. German in Austria gives 3079; German in Germany falls
    // through to 1031. A language without a row gives 0.
    for (const Entry& e : table) {
        if (e.language == locale.language() &&
            (e.territory == QLocale::AnyTerritory || e.territory == locale.territory())) {
            return e.number;
        }
    }
    return 0;
}

void SetFormFonts(QWidget* form, int localeNumber) {
    if (!form) {
        return;
    }
    // If the user's locale has no number either, it stays 0 and the limit of 8 points applies.
    if (localeNumber == 0) {
        localeNumber = WindowsLocaleNumber(QLocale());
    }
    const bool eastAsian = localeNumber == 1028 || localeNumber == 1041 || localeNumber == 1042 ||
                           localeNumber == 2052;
    const QString face = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();

    QFont formFont = form->font();
    formFont.setFamily(face);
    // Set before the loop, because a form's font passes down to its controls; each control's font
    // is then read and set with that already done.
    form->setFont(formFont);

    for (QWidget* control : form->findChildren<QWidget*>()) {
        QFont font = control->font();
        const bool bold = font.bold();
        const bool italic = font.italic();
        double size = font.pointSizeF();
        font.setFamily(face);
        font.setBold(bold);
        font.setItalic(italic);
        if (size > 0) {  // a font sized in pixels keeps its size
            // A 8.25 point font becomes 9 for the East Asian numbers and stays 8.25 for the
            // others, where 7 becomes 8. Larger sizes stay as they are.
            if (eastAsian && size < 9) {
                size = 9;
            } else if (!eastAsian && size <= 8) {
                size = 8;
            }
            font.setPointSizeF(size);
        }
        control->setFont(font);
    }
}

// Returns before any handler has run. Because the signal is emitted without a real click, a
// checkable button does not change its state, and handlers receive false as the checked value. A
// null button is ignored.
void PostClick(QAbstractButton* button) {
    if (!button) {
        return;
    }
    // Queued on the button itself: a button destroyed before the loop gets there drops the call.
    // Emitting clicked directly also reaches hidden and disabled buttons, which click() skips.
    // A call to the host still waiting for its answer (Initialize's, on the bus) comes first.
    QMetaObject::invokeMethod(
        button,
        [button] { CallGate().WhenFree(button, [button] { emit button->clicked(false); }); },
        Qt::QueuedConnection);
}

}  // namespace tervane
