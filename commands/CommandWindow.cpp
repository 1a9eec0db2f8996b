#include "CommandWindow.h"

#include <QVariant>

#include "Agent.h"
#include "FormSetup.h"
#include "MessageBox.h"
#include "UnitsQuestion.h"

namespace tervane {

CommandWindow::CommandWindow(const QString& formName) : formName_(formName) {
    setObjectName(formName);
}

void CommandWindow::Start(tervane::Agent* agent, const QString& commandLine) {
    Agent = agent;
    CommonData = agent->Common();
    CommandLine = commandLine;
}

void CommandWindow::EndCommand() {
    if (Agent) {
        try {
            Agent->InternalTerminate();
        } catch (const HostError&) {
        }
    }
}

void CommandWindow::OnUnload() {
    EndCommand();
}

void CommandWindow::Centre() {
    CentreOnScreen(this);
}

void CommandWindow::PutOutOfSight() {
    move(-width(), y());
}

std::shared_ptr<ICommonData> CommandWindow::RequireCommonData() const {
    if (!CommonData) {
        throw HostError{kErrObjectNotSet, formName_,
                        QStringLiteral("The host's common data object is not available")};
    }
    return CommonData;
}

tervane::Agent* CommandWindow::RequireAgent() const {
    if (!Agent) {
        throw HostError{kErrObjectNotSet, formName_, QStringLiteral("The agent is gone")};
    }
    return Agent;
}

bool CommandWindow::HostInches() {
    return RequireCommonData()->Inches();
}

double CommandWindow::ProbeDiameter() {
    RequireAgent()->InternalSendCommand(QStringLiteral("PR"));
    return IsUnloaded() ? 0 : RequireCommonData()->s7();
}

void CommandWindow::AskUnits(bool& fileInches, const QString& fileName) {
    CurrentUnitsQuestion().Invoke(fileInches, fileName, this);
}

void CommandWindow::Message(const QString& text, int style, const QString& title) {
    ShowMessage(text, style, title);
}

void CommandWindow::SaveInstruction(const QString& instruction) {
    RequireAgent()->InternalLoadAccumulator(
        QVariantList{QVariant::fromValue<qint16>(2), instruction});
}

}  // namespace tervane
