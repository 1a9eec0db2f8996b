#include "CommandForm.h"

#include <QCloseEvent>
#include <QDir>

#include "Agent.h"

namespace tervane {

CommandForm::CommandForm(const tervane::Services& services) : services_(services) {}

CommandForm::~CommandForm() = default;

void CommandForm::KeepAgent(tervane::Agent* agent, const QString& commandLine) {
    Agent = agent;
    // May throw HostError, or give nullptr when the object refused to initialise.
    CommonData = agent->Common();
    CommandLine = commandLine;
    HelpContextID = agent->Class().helpTopic;
}

QString CommandForm::HostFolder() const {
    const QString folder = Agent ? Agent->HostFolder() : QString();
    return folder.isEmpty() ? QDir::currentPath() : folder;
}

void CommandForm::StartCommand(tervane::Agent* agent, const QString& commandLine) {
    HandlerScope scope(this);
    Start(agent, commandLine);
}

void CommandForm::EndCommand() {
    if (Agent) {
        try {
            Agent->InternalTerminate();
        } catch (const HostError&) {
        }
    }
}

void CommandForm::Unload() {
    if (unloaded_) {
        return;
    }
    // Set before the handler runs, so an Unload arriving from inside OnUnload or CloseModalWindows
    // returns at once.
    unloaded_ = true;
    OnUnload();
    CloseModalWindows(this);
    hide();
    emit unloaded();
    deleteGuard_.Request();
}

void CommandForm::closeEvent(QCloseEvent* event) {
    // The close box unloads the form like Cancel does.
    event->ignore();
    Unload();
}

void CommandForm::reject() {
    Unload();
}

}  // namespace tervane
