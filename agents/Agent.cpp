#include "Agent.h"

#include <QCoreApplication>

#include <utility>

#include "AgentFactory.h"
#include "CommandForm.h"
#include "Help.h"
#include "MessageBox.h"
#include "StringRes.h"

namespace tervane {

Agent::Agent(const AgentClass& agentClass, QObject* parent) : QObject(parent), class_(agentClass) {}

Agent::~Agent() {
    if (context_ || form_ || common_) {
        Terminate();
    }
}

std::shared_ptr<IHostContext> Agent::RequireContext() const {
    if (!context_) {
        throw HostError{kErrObjectNotSet, class_.progId,
                        QStringLiteral("The agent holds no host context")};
    }
    return context_;
}

std::shared_ptr<ICommonData> Agent::Common() {
    DeferredDelete::Scope scope(deleteGuard_);
    if (!common_) {
        const std::shared_ptr<IHostContext> host = RequireContext();
        std::shared_ptr<ICommonData> created =
            createObject_ ? createObject_(kCommonDataProgId) : CreateCommonData(kCommonDataProgId);
        RequireHost(host);
        const QVariant process = host->CommonDataProcess();
        RequireHost(host);
        const QVariant handle = host->CommonDataHandle();
        RequireHost(host);
        const bool initialised = created->Initialize(process, handle);
        RequireHost(host);
        if (initialised) {
            common_ = std::move(created);
        }
    }
    return common_;
}

void Agent::SaveInstructions(const QVariant& v) {
    // A host on the bus serves other calls while this one waits, its Release among them.
    DeferredDelete::Scope scope(deleteGuard_);
    // A local reference keeps the host context alive through the call.
    if (const std::shared_ptr<IHostContext> host = context_) {
        host->InstructionAccumulator(v.toList());
    }
}

void Agent::InternalLoadAccumulator(const QVariant& v) {
    if (!class_.hasLoadAccumulator) {
        throw HostError{
            kErrMemberNotSupported, class_.progId,
            QStringLiteral(
                "Object doesn't support this property or method: InternalLoadAccumulator")};
    }
    if (stopRequest_ == StopRequest::Terminate) {
        return;
    }
    SaveInstructions(v);
}

void Agent::NoteToHost(const QString& text) {
    DeferredDelete::Scope scope(deleteGuard_);
    if (const std::shared_ptr<IHostContext> host = context_) {
        host->Note(text);
    }
}

void Agent::CommandComplete(int32_t) {
    commandPending_ = false;
}

QString Agent::MachineKey() {
    DeferredDelete::Scope scope(deleteGuard_);
    return RequireContext()->MachineKey();
}

QString Agent::UserKey() {
    DeferredDelete::Scope scope(deleteGuard_);
    return RequireContext()->UserKey();
}

void Agent::RequireHost(const std::shared_ptr<IHostContext>& host) const {
    if (context_ != host || released_) {
        throw HostError{kErrObjectNotSet, class_.progId,
                        QStringLiteral("The host ended the agent during a call to it")};
    }
}

int16_t Agent::Initialize(std::shared_ptr<IHostContext> obj, const QString& sCmdLine) {
    DeferredDelete::Scope scope(deleteGuard_);
    context_ = std::move(obj);
    // The host may end or let go of the agent inside any call the agent makes to it (it serves
    // other calls meanwhile): after each, go on only while this host still holds the agent.
    const std::shared_ptr<IHostContext> host = RequireContext();
    ended_ = false;
    try {
        if (!holdsStrings_) {
            ResetStrings();
            holdsStrings_ = true;
        }
        int32_t language = host->Language();
        RequireHost(host);
        hostFolder_ = host->WorkingDirectory();
        RequireHost(host);
        SetLanguage(language);
        if (class_.setsUpHelp) {
            // The language the texts resolved to: the settings' default stands in for 0.
            SetupHelp(language, kHelpBaseName);
        }
        CommandForm* form = CreateForm(class_);
        form_ = form;
        // The window is shown out of sight: it is mapped only when the operator gets the
        // dialog (an empty command line), so playback never flashes a window.
        form->StartCommand(this, sCmdLine);
        RequireHost(host);
    } catch (const HostError&) {
        Terminate();
        throw;
    }
    return -1;
}

void Agent::Terminate() {
    if (terminating_) {
        return;  // re-entered through the form's unload: the outer call finishes the work
    }
    terminating_ = true;
    if (commandPending_) {
        // The waiting send finishes the termination when it wakes.
        RequestStop(StopRequest::Terminate);
    } else {
        if (QPointer<CommandForm> form = std::exchange(form_, nullptr)) {
            form->Unload();
        }
        if (std::exchange(holdsStrings_, false)) {
            ReleaseStrings();  // the last agent to end unloads the libraries
        }
        common_.reset();
    }
    context_.reset();
    terminating_ = false;
}

void Agent::InternalTerminate() {
    if (commandPending_) {
        RequestStop(StopRequest::End);  // the waiting send aborts the command and comes back here
        return;
    }
    const std::shared_ptr<IHostContext> host = context_;
    if (!host) {
        Terminate();
        return;
    }
    ended_ = true;
    DeferredDelete::Scope scope(deleteGuard_);
    try {
        host->AgentComplete(false);
    } catch (const HostError&) {
        Terminate();
    }
}

bool Agent::InternalSendCommand(const QVariant& v, const QVariant*) {
    const std::shared_ptr<IHostContext> host = context_;
    if (!host) {
        return false;
    }
    DeferredDelete::Scope scope(deleteGuard_);
    bool result = false;
    try {
        stopRequest_ = StopRequest::None;
        commandPending_ = true;
        int32_t commandId = host->CommandPost(v.toString(), true, true);
        // Calls from the host (CommandComplete, Terminate ...) arrive through the loop.
        while (commandPending_ && stopRequest_ == StopRequest::None) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        commandPending_ = false;
        switch (std::exchange(stopRequest_, StopRequest::None)) {
            case StopRequest::Terminate:
                Terminate();
                break;
            case StopRequest::End:
                host->CommandAbort(commandId);
                InternalTerminate();
                break;
            case StopRequest::Cancel:
                host->CommandAbort(commandId);
                break;
            case StopRequest::None:
                result = InternalLastError() == 0;
                break;
        }
    } catch (const HostError& e) {
        commandPending_ = false;
        if (std::exchange(stopRequest_, StopRequest::None) == StopRequest::Terminate) {
            // The host let go meanwhile (on the bus: it left): nobody to tell.
            Terminate();
        } else {
            ShowMessage(QStringLiteral("InternalSendError: ") + e.description);
        }
        result = false;
    }
    return result;
}

void Agent::InternalCancelCommand() {
    if (commandPending_) {
        RequestStop(StopRequest::Cancel);
    }
}

void Agent::Release() {
    // The last reference gone: a send waiting for the host wakes and ends the command; the
    // rest ends with the agent's deletion, from the loop.
    released_ = true;
    if (commandPending_) {
        RequestStop(StopRequest::Terminate);
    }
    deleteGuard_.Request();
}

}  // namespace tervane
