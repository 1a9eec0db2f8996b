// Every message, question and error report of the system goes through ShowMessage.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

namespace tervane {

// Standard message-box style numbers and results. A style is one of the button sets, plus one
// icon, plus one default button; each group has its mask.
enum MessageStyle : int {
    kOkOnly = 0,
    kOkCancel = 1,
    kAbortRetryIgnore = 2,
    kYesNoCancel = 3,
    kYesNo = 4,
    kRetryCancel = 5,
    kCritical = 16,
    kQuestion = 32,
    kExclamation = 48,
    kInformation = 64,
    kDefaultButton2 = 256,
    kDefaultButton3 = 512,
    kButtonsMask = 15,
    kIconMask = 240,
    kDefaultButtonMask = 768,
};
enum MessageResult : int {
    kOk = 1,
    kCancel = 2,
    kAbort = 3,
    kRetry = 4,
    kIgnore = 5,
    kYes = 6,
    kNo = 7
};

// Shows `text` modally with the buttons and icon of `style`; the title defaults to "Tervane".
// Returns the identifier of the button pressed.
int ShowMessage(const QString& text, int style = 0, const QString& title = QString());

// The button a box of `style` answers with when nobody presses one: its default button.
int DefaultButton(int style);

// The system's own modal box, whatever presenter is installed.
int ShowMessageWindow(const QString& text, int style, const QString& title);

// The box ShowMessageWindow shows: the text, an icon, one row of buttons right-aligned, the
// size fitted to the text, centred and on top of every other window.
class frmMessageBox : public QDialog {
    Q_OBJECT
public:
    frmMessageBox(const QString& text, int style, const QString& title);

    QLabel* lblMsg;
    QLabel* picIcon;
    QList<QPushButton*> cmdButton;  // the visible buttons, in the order of their set
    int DefaultIndex = 0;           // into cmdButton
    int ReturnCode = 0;

protected:
    void reject() override;  // Escape answers Cancel, and only where there is one
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* cancel_ = nullptr;
};

// Replaces the modal box (a program without windows, tests); nullptr restores it.
using MessagePresenter = std::function<int(const QString& text, int style, const QString& title)>;
MessagePresenter SetMessagePresenter(MessagePresenter presenter);

}  // namespace tervane
