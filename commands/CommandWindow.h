// The base of the conversion commands' windows: the members every command form has, and the
// answers to its run's questions through the agent.
#pragma once

#include <QPointer>
#include <QString>

#include <memory>

#include "CommandDialogue.h"
#include "CommandForm.h"
#include "HostInterfaces.h"

namespace tervane {

class Agent;

class CommandWindow : public CommandForm, public CommandDialogue {
    Q_OBJECT
public:
    // `formName` is the source of the errors the window raises ("frmOutputTo").
    explicit CommandWindow(const QString& formName);

    // Keeps the agent, its common-data object and the command line.
    void Start(tervane::Agent* agent, const QString& commandLine) override;
    // Tells the agent that the command is over; errors are ignored.
    void EndCommand();

    QPointer<tervane::Agent> Agent;
    std::shared_ptr<ICommonData> CommonData;
    QString CommandLine;

    bool HostInches() override;
    double ProbeDiameter() override;
    void AskUnits(bool& fileInches, const QString& fileName) override;
    void Message(const QString& text, int style, const QString& title) override;
    void SaveInstruction(const QString& instruction) override;
    bool Gone() override { return IsUnloaded(); }

protected:
    void OnUnload() override;
    // Puts the window in the middle of the screen.
    void Centre();
    // Left of the screen's edge, out of sight until the operator gets the dialog.
    void PutOutOfSight();

private:
    std::shared_ptr<ICommonData> RequireCommonData() const;
    tervane::Agent* RequireAgent() const;

    QString formName_;
};

}  // namespace tervane
