// The status window of reads and writes, and the Qt side of the readers' and writers' interface.
#pragma once

#include <QDialog>
#include <QPointer>

#include "FileServices.h"

class QLabel;
class QProgressBar;

namespace tervane {

class frmStatus : public QDialog {
    Q_OBJECT
public:
    explicit frmStatus(QWidget* parent = nullptr);

    QLabel* lblStatus;
    QProgressBar* ProgressBar1;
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
    void Serve() override;
    void DestroyStatus() override;
    void HideStatus() override;
    void ShowError(const std::string& operation, const std::string& message) override;
    std::optional<std::string> SystemText(int errnoValue) override;
};

}  // namespace tervane
