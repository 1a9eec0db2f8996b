/*
 * Asks the operator a question or reports a message, and returns the number of the button pressed.
 * ShowMessage passes the request to an installed presenter, or else to ShowMessageWindow, which
 * builds a frmMessageBox and runs it modally. Building goes in a fixed order: fonts, buttons, then
 * layout, each step reading what the earlier ones set up. DefaultButton uses the same button sets
 * and default rule as the window, so an unattended answer matches the button the window would
 * focus.
 */
#include "MessageBox.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cmath>

#include "FormSetup.h"
#include "MessageBoxLayout.h"
#include "ModalWindows.h"

#include "StringRes.h"
#include "TextIds.h"

namespace tervane {
namespace {

// An empty function means that no presenter is installed. As a local static it is built on first
// use, whatever the order in which other statics start.
MessagePresenter& Presenter() {
    static MessagePresenter presenter;
    return presenter;
}

struct ButtonChoice {
    int result;
    int32_t textId;
};

// The result is never empty: an unlisted set number, such as 6, gets a lone OK button, and
// DefaultButton indexes the list without a check. Style 292 (4 + 32 + 256) masks to 4, so it gives
// Yes and No.
std::vector<ButtonChoice> ButtonsOf(int style) {
    switch (style & kButtonsMask) {
        case kOkCancel:
            return {{kOk, ids::kButtonOk}, {kCancel, ids::kButtonCancel}};
        case kAbortRetryIgnore:
            return {{kAbort, ids::kButtonAbort},
                    {kRetry, ids::kButtonRetry},
                    {kIgnore, ids::kButtonIgnore}};
        case kYesNoCancel:
            return {{kYes, ids::kButtonYes}, {kNo, ids::kButtonNo}, {kCancel, ids::kButtonCancel}};
        case kYesNo:
            return {{kYes, ids::kButtonYes}, {kNo, ids::kButtonNo}};
        case kRetryCancel:
            return {{kRetry, ids::kButtonRetry}, {kCancel, ids::kButtonCancel}};
        default:
            return {{kOk, ids::kButtonOk}};
    }
}

// A default the set is too short for falls back to the first button: kYesNo with kDefaultButton3
// gives 0, which is Yes.
size_t DefaultChoice(int style, size_t count) {
    if ((style & kDefaultButtonMask) == kDefaultButton2 && count >= 2) {
        return 1;
    }
    if ((style & kDefaultButtonMask) == kDefaultButton3 && count >= 3) {
        return 2;
    }
    return 0;
}

// The standard icon of a style's icon bits; SP_CustomBase for none.
QStyle::StandardPixmap IconOf(int style) {
    // The masked value is compared as a whole, not bit by bit: 48 is kExclamation, although it
    // contains the bits of both kCritical and kQuestion.
    switch (style & kIconMask) {
        case kCritical:
            return QStyle::SP_MessageBoxCritical;
        case kQuestion:
            return QStyle::SP_MessageBoxQuestion;
        case kExclamation:
            return QStyle::SP_MessageBoxWarning;
        case kInformation:
            return QStyle::SP_MessageBoxInformation;
        default:
            return QStyle::SP_CustomBase;
    }
}

}  // namespace

// The window hints leave out a close button, so the operator answers with a button or Escape.
frmMessageBox::frmMessageBox(const QString& text, int style, const QString& title)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmMessageBox"));
    setWindowTitle(title);
    // On top before it is shown: changing a shown window's flags hides it.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    lblMsg = new QLabel(this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setWordWrap(true);
    lblMsg->setTextFormat(Qt::PlainText);  // a message quoting "<" is not markup
    lblMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    // Must precede AddButtons and LayOut: one copies the label's font to the buttons, the other
    // measures the text with it.
    SetFormFonts(this);
    AddButtons(style);
    LayOut(text, IconOf(style));
}

void frmMessageBox::AddButtons(int style) {
    const auto choices = ButtonsOf(style);
    for (const ButtonChoice& choice : choices) {
        auto* button = new QPushButton(GetResString(choice.textId), this);
        button->setObjectName(QStringLiteral("cmdButton%1").arg(cmdButton.size() + 1));
        // An auto-default button becomes the default when it takes focus, and Enter would then no
        // longer press the one the style names.
        button->setAutoDefault(false);
        button->setFont(lblMsg->font());
        // The result is captured by value because `choice` ends with the loop. ReturnCode is what
        // ShowMessageWindow reads; done() ends the modal loop.
        connect(button, &QPushButton::clicked, this, [this, result = choice.result] {
            ReturnCode = result;
            done(result);
        });
        if (choice.result == kCancel) {
            cancel_ = button;
        }
        cmdButton.append(button);
    }
    DefaultIndex = static_cast<int>(DefaultChoice(style, choices.size()));
}

void frmMessageBox::LayOut(const QString& text, QStyle::StandardPixmap icon) {
    // The arithmetic works in twips; the screen and the font give its pixel measures.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    // A twip is 1/1440 inch, so 96 dots per inch give 15 twips per pixel. The same factor serves
    // both directions.
    const double twipsPerPixel = 1440.0 / (screen ? screen->logicalDotsPerInch() : 96.0);
    const QFontMetrics metrics(lblMsg->font());
    int longest = 0;
    for (const QString& line : text.split(u'\n')) {
        longest = std::max(longest, metrics.horizontalAdvance(line));
    }
    MessageBoxMetrics m;
    m.screenWidth = static_cast<int32_t>(std::lround(area.width() * twipsPerPixel));
    m.twipsPerPixelX = m.twipsPerPixelY = twipsPerPixel;
    m.buttonCount = static_cast<int>(cmdButton.size());
    m.icon = icon != QStyle::SP_CustomBase;
    m.longestLine = static_cast<int32_t>(std::lround(longest * twipsPerPixel));
    // The height of 1 << 20 pixels is room enough not to limit the wrapped text; the width is kept
    // at 1 or more so that the rectangle is never empty.
    m.wrappedHeight = [&](int32_t widthPixels) {
        return metrics
            .boundingRect(QRect(0, 0, std::max(widthPixels, 1), 1 << 20), Qt::TextWordWrap, text)
            .height();
    };
    const MessageBoxLayout box = LayOutMessageBox(m);
    auto pixels = [&](int32_t twips) {
        return static_cast<int>(std::lround(twips / twipsPerPixel));
    };
    auto place = [&](QWidget* w, const TwipRect& r) {
        w->setGeometry(pixels(r.left), pixels(r.top), pixels(r.width), pixels(r.height));
    };
    // Laid out in client coordinates: the outer size less the frame the arithmetic allows.
    setFixedSize(pixels(box.width), pixels(box.height - m.frameHeight));
    place(lblMsg, box.label);
    lblMsg->setText(text);
    if (m.icon) {
        place(picIcon, box.icon);
        // The icon is placed first because its pixmap is made to the label's size: 510 twips are
        // 34 pixels at 15 twips each.
        picIcon->setPixmap(this->style()->standardIcon(icon).pixmap(picIcon->size()));
        picIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    } else {
        picIcon->hide();
    }
    for (qsizetype k = 0; k < cmdButton.size(); ++k) {
        place(cmdButton[k], box.buttons[static_cast<size_t>(k)]);
    }
    // The height used here includes the frame allowance, unlike the fixed size set above, so the
    // window is centred with its title bar counted.
    move(area.x() + (area.width() - width()) / 2,
         area.y() + (area.height() - pixels(box.height)) / 2);
}

void frmMessageBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // value() gives null for an index outside the list, where operator[] would not be allowed.
    QPushButton* button = cmdButton.value(DefaultIndex);
    if (button) {
        button->setDefault(true);
        button->setFocus();
    }
}

// Goes through Cancel's click so that ReturnCode becomes kCancel. Without a Cancel button nothing
// happens and the box stays open, since the base method is not called.
void frmMessageBox::reject() {
    if (cancel_) {
        cancel_->click();
    }
}

// The answer stays 0, which is no button's number, when the dialog is destroyed or closed from
// outside before a button is pressed.
int ShowMessageWindow(const QString& text, int style, const QString& title) {
    int answer = 0;
    ExecModal(new frmMessageBox(text, style, title),
              [&](frmMessageBox& shown) { answer = shown.ReturnCode; });
    return answer;
}

int DefaultButton(int style) {
    const auto choices = ButtonsOf(style);
    return choices[DefaultChoice(style, choices.size())].result;
}

// The title is filled in before the choice, so a presenter receives the same title the window
// would show.
int ShowMessage(const QString& text, int style, const QString& title) {
    const QString shownTitle = title.isEmpty() ? QStringLiteral("Tervane") : title;
    if (Presenter()) {
        return Presenter()(text, style, shownTitle);
    }
    return ShowMessageWindow(text, style, shownTitle);
}

// The earlier presenter is handed back so that a caller can put it in place again afterwards.
MessagePresenter SetMessagePresenter(MessagePresenter presenter) {
    MessagePresenter previous = std::move(Presenter());
    Presenter() = std::move(presenter);
    return previous;
}

}  // namespace tervane
