// The Output To window: its layout, texts and focus. The conversion itself is OutputToRun.
#pragma once

#include <QString>

#include "CommandWindow.h"
#include "FileDialogs.h"
#include "OutputToRun.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tervane {

class frmOutputTo : public CommandWindow {
    Q_OBJECT
public:
    explicit frmOutputTo(const Services& services);
    ~frmOutputTo() override;

    OutputToRun& Run() { return run_; }

    // The extension of list entry `index` ("csv"); empty for none.
    QString FormatExtension(int index) const;

    enum class BrowseBox { None, Input, Output };
    BrowseBox BrowseTarget = BrowseBox::None;

    QLabel* lblInput;
    QLineEdit* txtInput;
    QLabel* lblOutput;
    QLineEdit* txtOutput;
    QLabel* lblFormat;
    QListWidget* lstFormat;
    QPushButton* cmdBrowse;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadTexts() override;
    CommandMode ShowDialog() override;
    void FillBoxes() override;
    void FillFormatList();
    void TakeBoxes() override;
    void UpdateOkButton() override;
    void ApplyFormat();
    // The input's text up to and with the first dot of its file name; "" when it has none.
    static QString InputStem(const QString& input);
    // An output name derived from the input takes the input's new stem.
    void FollowInput();
    void BrowseInput();
    void BrowseOutput();
    void cmdBrowse_Click();
    // The operator left a file box for another control of this window.
    void txtInput_LostFocus();
    void txtOutput_LostFocus();

    OutputToRun run_;
    bool probePending_ = false;   // the host has not yet answered the probe question
    bool outputFollows_ = false;  // the output name was derived from the input's
};

}  // namespace tervane
