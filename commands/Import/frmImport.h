// The Import window: the file, the summation array and the part-program box. The import
// itself is ImportRun.
#pragma once

#include <QPointer>

#include "CommandWindow.h"
#include "ImportRun.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tervane {

class frmImport : public CommandWindow {
    Q_OBJECT
public:
    explicit frmImport(const Services& services);
    ~frmImport() override;

    ImportRun& Run() { return run_; }

    QGroupBox* fraImportFile;
    QLineEdit* txtImportFile;
    QGroupBox* fraSumArray;
    QRadioButton* optInternal;
    QRadioButton* optUsers;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadTexts() override;
    CommandMode ShowDialog() override;
    void FillBoxes() override;
    void TakeBoxes() override;
    void UpdateOkButton() override;
    void txtImportFile_LostFocus();
    void Browse();

    ImportRun run_;
    QPointer<QObject> leftOption_;  // the array option the focus left last
};

}  // namespace tervane
