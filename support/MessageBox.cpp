#include "MessageBox.h"

#include <QMessageBox>
#include <QPushButton>

#include "StringRes.h"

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
    switch (style & 15) {
        case kOkCancel:
            return {{kOk, 110004}, {kCancel, 110005}};
        case kAbortRetryIgnore:
            return {{kAbort, 110090}, {kRetry, 110091}, {kIgnore, 110092}};
        case kYesNoCancel:
            return {{kYes, 110006}, {kNo, 110007}, {kCancel, 110005}};
        case kYesNo:
            return {{kYes, 110006}, {kNo, 110007}};
        case kRetryCancel:
            return {{kRetry, 110091}, {kCancel, 110005}};
        default:
            return {{kOk, 110004}};
    }
}

size_t DefaultIndex(int style, size_t count) {
    if ((style & 768) == kDefaultButton2 && count >= 2) {
        return 1;
    }
    if ((style & 768) == kDefaultButton3 && count >= 3) {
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
    switch (style & 240) {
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
