// The status window of reads and writes, and the Qt side of the readers' and writers' interface.
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>

#include "FileServices.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tervane {

class frmStatus : public QDialog {
    Q_OBJECT
public:
    explicit frmStatus(QWidget* parent = nullptr);

    QLabel* lblStatus;
    QProgressBar* ProgressBar1;
    QPushButton* cmdCancel;  // shown while a work that can stop is offered to (Escape, too)
    QPushButton* cmdOK;      // closes a receipt (Enter and Escape, too)
    QLabel* imgWarning;      // beside a receipt that warns

    // Shows Cancel, calling `cancel` when pressed; an empty function hides it.
    void OfferCancel(std::function<void()> cancel);
    // Shows a run's receipt in place of the status line and the bar, with OK to close it.
    void ShowReceipt(const QString& text, bool warning);

protected:
    // Escape closes nothing: it cancels where Cancel is offered.
    void reject() override;

private:
    std::function<void()> cancel_;
    bool receipt_ = false;
};

// The one status window: created on first use, centred on the screen.
frmStatus* StatusForm();
// The window when one exists, else nullptr; never creates it.
frmStatus* ExistingStatusForm();
void DestroyStatusForm();

// Shows readers and writers through the status window, the message box and the message loop.
class QtFileUi : public FileUi {
public:
    std::string Text(int id) override;
    void ShowStatus(const std::string& line) override;
    void SetStatusCaption(const std::string& caption) override;
    void SetProgress(int percent) override;
    void OfferStatusCancel(std::function<void()> cancel) override;
    void ShowReceipt(const std::string& text, bool warning) override;
    void Serve() override;
    void DestroyStatus() override;
    void HideStatus() override;
    void ShowError(const std::string& operation, const std::string& message) override;
    std::optional<std::string> SystemText(int errnoValue) override;
    std::optional<std::string> LocalText(int id) override;
};

}  // namespace tervane
