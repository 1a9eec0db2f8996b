// The agent object the host creates: it opens its command's window and relays between the
// window and the host.
#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

#include "AgentClasses.h"
#include "CommandForm.h"
#include "DeferredDelete.h"
#include "HostInterfaces.h"

namespace tervane {

class Agent : public QObject {
    Q_OBJECT
public:
    explicit Agent(const AgentClass& agentClass, QObject* parent = nullptr);
    // An agent let go without Terminate still closes its window.
    ~Agent() override;

    const AgentClass& Class() const { return class_; }

    // The members of the agent interface.
    std::shared_ptr<IHostContext> Context() const { return context_; }
    // Creates the common-data object on first demand; nullptr when it refused to initialise.
    // Throws HostError.
    std::shared_ptr<ICommonData> Common();
    void SaveInstructions(const QVariant& v);
    bool IsActive() const { return context_ && form_; }
    void CommandComplete(int32_t lCndId);
    bool CommandPending() const { return commandPending_; }
    void InternalTerminate();
    // True once the agent has told the host that its command is over, or has let go of the
    // host: whatever the window still does reaches nobody.
    bool CommandEnded() const { return ended_ || !context_; }
    QString Name() const { return class_.name; }
    QString MachineKey();  // throws HostError
    QString UserKey();     // throws HostError
    // Opens the command's window and returns -1. Throws the HostError of a failed step after
    // terminating itself.
    int16_t Initialize(std::shared_ptr<IHostContext> obj, const QString& sCmdLine);
    void Terminate();
    int32_t InternalLastError() { return 0; }
    // Posts a host command and waits, serving the message loop, until the host completes it
    // or the command is cancelled, ended or terminated. True when it completed.
    bool InternalSendCommand(const QVariant& v, const QVariant* vError = nullptr);
    void InternalCancelCommand();
    void PostDisable() {}
    void PostEnable() {}
    // Only Import, Merge and OutputTo have it; the others throw HostError 438.
    void InternalLoadAccumulator(const QVariant& v);
    // Gives the host lines for its log. Throws HostError.
    void NoteToHost(const QString& text);

    // The host lets go of its reference: the agent terminates and is deleted once none of
    // its own code is running.
    void Release();

    CommandForm* Form() const { return form_; }
    // The host's folder for relative file names, taken in Initialize; "" for this process's.
    const QString& HostFolder() const { return hostFolder_; }

    // How the agent creates the host's objects by programmatic identifier (the common data):
    // by default through the factories registered in this process. An agent on the bus
    // creates them on its host's side. The creator throws HostError.
    using ObjectCreator = std::function<std::shared_ptr<ICommonData>(const QString& progId)>;
    void CreateObjectsWith(ObjectCreator creator) { createObject_ = std::move(creator); }

private:
    std::shared_ptr<IHostContext> RequireContext() const;
    // Throws HostError when `host` no longer holds the agent (it ended or released it during
    // a call to it).
    void RequireHost(const std::shared_ptr<IHostContext>& host) const;

    // Why a waiting InternalSendCommand stops before the host completes its command, weakest
    // first: a stronger reason arriving during the wait wins over a weaker one.
    enum class StopRequest { None, Cancel, End, Terminate };
    void RequestStop(StopRequest reason) { stopRequest_ = std::max(stopRequest_, reason); }

    const AgentClass& class_;
    std::shared_ptr<IHostContext> context_;
    QPointer<CommandForm> form_;
    std::shared_ptr<ICommonData> common_;
    ObjectCreator createObject_;
    QString hostFolder_;
    bool commandPending_ = false;
    StopRequest stopRequest_ = StopRequest::None;
    bool terminating_ = false;
    bool ended_ = false;
    bool released_ = false;
    bool holdsStrings_ = false;         // counted among the string service's users
    DeferredDelete deleteGuard_{this};  // nested message loops of our own on the stack
};

}  // namespace tervane
