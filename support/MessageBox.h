// Every message, question and error report of the system goes through ShowMessage.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStyle>

#include <functional>

#include "MessageStyle.h"

class QLabel;
class QPushButton;

namespace tervane {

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
    // A button for each choice of `style`, and which is the default.
    void AddButtons(int style);
    // Sizes and places the window and its controls for `text` as the message box arithmetic
    // does, and centres it on the screen.
    void LayOut(const QString& text, QStyle::StandardPixmap icon);

    QPushButton* cancel_ = nullptr;
};

// Replaces the modal box (a program without windows, tests); nullptr restores it.
using MessagePresenter = std::function<int(const QString& text, int style, const QString& title)>;
MessagePresenter SetMessagePresenter(MessagePresenter presenter);

}  // namespace tervane
