// The host's side of the bus: what a host exports for its agents (their context objects and
// its common-data factory), and the agents as the host drives them on the server.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

#include "AgentClasses.h"
#include "BusLane.h"
#include "HostInterfaces.h"

namespace tervane {

// One host context on the bus; its generated adaptor forwards here.
class HostContextBusObject : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    HostContextBusObject(std::shared_ptr<IHostContext> context, QObject* parent);

public slots:
    int Language();
    QDBusVariant CommonDataProcess();
    QDBusVariant CommonDataHandle();
    int CommandPost(const QString& command, bool flag1, bool flag2);
    void CommandAbort(int commandId);
    void AgentComplete(bool flag);
    void InstructionAccumulator(const QVariantList& instruction);
    QString MachineKey();
    QString UserKey();
    QString WorkingDirectory();
    int Message(const QString& text, int style, const QString& title);
    void Note(const QString& text);

public:
    // CommandPost as it arrives over a lane. Throws HostError.
    int32_t PostFromLane(const QString& command, bool flag1, bool flag2) {
        return context_->CommandPost(command, flag1, flag2);
    }

private:
    template <typename Result, typename Body>
    Result Serve(Body&& body);

    std::shared_ptr<IHostContext> context_;
};

// One common-data object on the bus, created by an agent through the host's factory.
class CommonDataBusObject : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    CommonDataBusObject(std::shared_ptr<ICommonData> data, const QDBusConnection& connection,
                        const QString& path, QObject* parent);

public slots:
    bool Initialize(const QDBusVariant& process, const QDBusVariant& handle);
    bool Inches();
    double s7();
    void Release();

private:
    template <typename Result, typename Body>
    Result Serve(Body&& body);

    std::shared_ptr<ICommonData> data_;
    QDBusConnection connection_;
    QString path_;
};

// What a host exports: a context object per agent, and the factory of its common data at
// FactoryPath("DovrinCoreData.DovrinCoreData").
class HostBusExports : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    HostBusExports(const QDBusConnection& connection, CommonDataFactory commonData,
                   QObject* parent = nullptr);
    ~HostBusExports() override;

    // The host's name on the bus, handed to the agents' Initialize.
    QString BusName() const { return connection_.baseService(); }
    // Exports `context` under a path of its own and returns that path.
    QString Export(std::shared_ptr<IHostContext> context);
    void Withdraw(const QString& path);

    // A direct connection to `server` (a connection's name on the bus) carrying these
    // exports, met once and kept; the bus itself where the server offers none.
    QDBusConnection DirectTo(const QString& server);
    // The lane met with `server` beside its direct connection; null for none.
    BusLane* LaneTo(const QString& server) const;

public slots:
    // The common-data factory's member.
    QDBusObjectPath CreateInstance();

private:
    // The connections that carry the exports: the bus, and every direct one.
    QList<QDBusConnection> Connections() const;
    // A direct connection to `server`, met; nothing where that fails.
    std::optional<QDBusConnection> Meet(const QString& server);
    // A lane beside the met direct connection `peer`; null where the server offers none.
    BusLane* OpenLane(const QDBusConnection& peer);
    QVariantList ServeLane(const BusLane::Call& call);
    void DropLane(const QString& server);

    QDBusConnection connection_;
    CommonDataFactory commonData_;
    QHash<QString, QDBusConnection> direct_;   // by server
    QHash<QString, QPointer<BusLane>> lanes_;  // by server; children
    quint64 next_ = 1;
};

// An agent on the server, as its host drives it. Every call waits for the answer while the
// agent's calls to the host are served; errors arrive as HostError.
class RemoteAgent : public QObject {
    Q_OBJECT
public:
    // Creates an agent of `agentClass` through its factory on the bus. With `direct`, the
    // agent is then driven over the server's direct connection, which carries those exports.
    // Throws HostError.
    static std::unique_ptr<RemoteAgent> Create(const QDBusConnection& connection,
                                               const AgentClass& agentClass,
                                               HostBusExports* direct = nullptr);
    ~RemoteAgent() override;

    QString Path() const;
    // The server's own name on the bus.
    const QString& ServerName() const { return serverName_; }

    int16_t Initialize(const QString& hostName, const QString& contextPath,
                       const QString& commandLine);
    void Terminate();
    void CommandComplete(int32_t commandId);
    void InternalTerminate();
    void InternalCancelCommand();
    // Lets go of the agent; not waited for.
    void Release();
    // Forgets the agent without a word: for a host that is leaving the bus, whose agents the
    // server ends by itself.
    void Abandon() { released_ = true; }

    struct Calls;

signals:
    // The server left the bus: the agent is gone with it.
    void serverGone();

private:
    RemoteAgent(std::unique_ptr<Calls> calls, const QString& serverName,
                const QDBusConnection& connection, BusLane* lane);

    std::unique_ptr<Calls> calls_;
    QPointer<BusLane> lane_;  // carries CommandComplete while it stands
    QString serverName_;
    QDBusServiceWatcher serverWatch_;
    bool released_ = false;
};

// Hands the display of this process (DISPLAY, WAYLAND_DISPLAY, XAUTHORITY) to the programs the
// bus activates from now on, as a desktop session does, so that their windows reach it.
void PassDisplayToActivation(const QDBusConnection& connection);

// Makes sure something answers `progId` on the bus: its owner, or activation; the display of
// this process is passed on first. Without
// either, starts `serverProgram` (stderr kept, stdout dropped) and waits up to `wait` for
// the name. False, with the reason in `error`, when nothing will answer.
bool EnsureAgentServer(const QDBusConnection& connection, const QString& progId,
                       const QString& serverProgram, std::chrono::milliseconds wait,
                       QString* error);

}  // namespace tervane
