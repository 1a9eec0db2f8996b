#include "MessageBox.h"

#include <QMessageBox>
#include <QPushButton>

#include "StringRes.h"
#include "TextIds.h"

namespace tervane {
namespace {

MessagePresenter& Presenter() {
    static MessagePresenter presenter;
    return presenter;
}

struct ButtonChoice {
    int result;
    int32_t textId;
};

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

size_t DefaultIndex(int style, size_t count) {
    if ((style & kDefaultButtonMask) == kDefaultButton2 && count >= 2) {
        return 1;
    }
    if ((style & kDefaultButtonMask) == kDefaultButton3 && count >= 3) {
        return 2;
    }
    return 0;
}

}  // namespace

// The platform's box, standing in until the system's own box is built.
int ShowMessageWindow(const QString& text, int style, const QString& title) {
    QMessageBox box;
    box.setWindowTitle(title);
    box.setText(text);
    switch (style & kIconMask) {
        case kCritical:
            box.setIcon(QMessageBox::Critical);
            break;
        case kQuestion:
            box.setIcon(QMessageBox::Question);
            break;
        case kExclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case kInformation:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    const auto choices = ButtonsOf(style);
    std::vector<QPushButton*> buttons;
    for (const ButtonChoice& choice : choices) {
        QPushButton* button = box.addButton(GetResString(choice.textId), QMessageBox::AcceptRole);
        button->setProperty("tervaneResult", choice.result);
        if (choice.result == kCancel) {
            box.setEscapeButton(button);
        }
        buttons.push_back(button);
    }
    box.setDefaultButton(buttons[DefaultIndex(style, buttons.size())]);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    if (QAbstractButton* clicked = box.clickedButton()) {
        return clicked->property("tervaneResult").toInt();
    }
    return kCancel;
}

int DefaultButton(int style) {
    const auto choices = ButtonsOf(style);
    return choices[DefaultIndex(style, choices.size())].result;
}

int ShowMessage(const QString& text, int style, const QString& title) {
    const QString shownTitle = title.isEmpty() ? QStringLiteral("Tervane") : title;
    if (Presenter()) {
        return Presenter()(text, style, shownTitle);
    }
    return ShowMessageWindow(text, style, shownTitle);
}

MessagePresenter SetMessagePresenter(MessagePresenter presenter) {
    MessagePresenter previous = std::move(Presenter());
    Presenter() = std::move(presenter);
    return previous;
}

}  // namespace tervane
