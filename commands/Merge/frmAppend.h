// The Merge window: sources A and B, destination C and the part-program box. The merge itself
// is MergeRun.
#pragma once

#include "CommandWindow.h"
#include "MergeRun.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tervane {

class frmAppend : public CommandWindow {
    Q_OBJECT
public:
    explicit frmAppend(const Services& services);
    ~frmAppend() override;

    MergeRun& Run() { return run_; }

    QGroupBox* fraInputFile;
    QGroupBox* fraResultFile;
    QLabel* lblFile[3];
    QLineEdit* txtFileA;
    QLineEdit* txtFileB;
    QLineEdit* txtFileC;

    // Enables OK exactly when all three boxes hold text and A differs from B.
    void UpdateOkButton() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadTexts() override;
    CommandMode ShowDialog() override;
    void FillBoxes() override;
    void TakeBoxes() override;
    // The box's text becomes its file member when there is any.
    void Box_LostFocus(QLineEdit* box);
    void Browse(QLineEdit* box);
    QString& MemberOf(QLineEdit* box);

    MergeRun run_;
    int filterIndex_ = 1;  // the file dialog's entry as it last had it
};

}  // namespace tervane
