// The Output To command: converts one scan file into another format, from the dialog or from
// a played-back instruction.
#pragma once

#include <QPointer>
#include <QString>

#include <memory>

#include "CommandForm.h"
#include "HostInterfaces.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tervane {

class Agent;

class frmOutputTo : public CommandForm {
    Q_OBJECT
public:
    frmOutputTo();
    ~frmOutputTo() override;

    void Start(tervane::Agent* agent, const QString& commandLine) override;
    // Tells the agent that the command is over; errors are ignored.
    void EndCommand();

    // The instruction a successful operator run leaves in the part program.
    QString Instruction() const;

    enum class BrowseBox { None, Input, Output };

    QPointer<tervane::Agent> Agent;
    std::shared_ptr<ICommonData> CommonData;
    QString CommandLine;
    QString InputFile;
    QString OutputFile;
    bool FileInches = false;
    double ProbeRadius = 0;
    bool Interactive = false;
    QString DialogTitle;
    QString StatusCaption;
    BrowseBox BrowseTarget = BrowseBox::None;
    int HelpContextID = 27009;

    QLabel* lblInput;
    QLineEdit* txtInput;
    QLabel* lblOutput;
    QLineEdit* txtOutput;
    QLabel* lblFormat;
    QListWidget* lstFormat;
    QCheckBox* chkInsertPartProg;
    QPushButton* cmdBrowse;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;
    QPushButton* cmdHelp;
    QPushButton* cmdPost;

protected:
    void OnUnload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cmdPost_Click();
    void cmdOk_Click();
    void LoadTexts();
    void FillFormatList();
    void UpdateOkButton();
    void Centre();
    void TwoPartForm(const QStringList& parts);
    void FourPartForm(const QStringList& parts);
    // Sends "PR" and takes half the probe diameter the host then reports. False when the
    // form was unloaded meanwhile.
    bool AskProbeRadius();
    void FillBoxesAndQueueOk();
    // A failed check: its message, then the focus back to `box` or the end of the command.
    void CheckFailed(const QString& message, const QString& title, QLineEdit* box);
    std::shared_ptr<ICommonData> RequireCommonData() const;
    tervane::Agent* RequireAgent() const;

    // Message texts of the run, loaded with the dialog's texts.
    QString msgNoInput, msgNoOutput, msgSameFile, msgBadOutput, msgBadCommandLineOutput;
};

// The parts of a command line cut at its commas: the first as written, every later one
// trimmed. Throws HostError 9 for more than six parts.
QStringList CutCommandLine(const QString& commandLine);

// A units switch at the end of a command-line part: the part, trimmed, ends with a blank and
// "/I" or "/M" in either case. Gives the path before it, trimmed, and 'I' or 'M'; else the part
// unchanged and 0.
struct UnitsSwitch {
    QString path;
    char units = 0;
};
UnitsSwitch SplitUnitsSwitch(const QString& part);

// Registers the command windows built so far with the agent factory.
void RegisterCommandForms();

}  // namespace tervane
