// The agents on the session bus: the five class names with their factories, one bus object
// per agent, and the rule that an agent answers only the connection that created it.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusServer>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

#include "AgentClasses.h"
#include "BusLane.h"
#include "DeferredDelete.h"

namespace tervane {

class Agent;
class AgentServer;

// One agent as its creator sees it on the bus. The generated adaptor of the agent's class
// forwards every member here; calls from any connection but the creator's are refused.
class AgentBusObject : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    AgentBusObject(Agent* agent, const QDBusConnection& connection, const QString& creator,
                   const QString& path, AgentServer* server);
    ~AgentBusObject() override;

    const QString& Creator() const { return creator_; }
    const QString& Path() const { return path_; }

    // The creator has left the bus: the agent ends as after Terminate, and goes.
    void CreatorGone();
    // Serves the creator over its direct connection too.
    void ServeOn(const QDBusConnection& peer);
    // The creator's CommandComplete over a lane. Throws HostError.
    void CompleteOverLane(int commandId);

public slots:
    QString Context(QDBusObjectPath& obj);
    QString Common(QDBusObjectPath& obj);
    void SaveInstructions(const QDBusVariant& v);
    bool IsActive();
    void CommandComplete(int lCndId);
    bool CommandPending();
    void InternalTerminate();
    QString Name();
    QString MachineKey();
    QString UserKey();
    short Initialize(const QString& hostName, const QDBusObjectPath& obj, const QString& sCmdLine);
    void Terminate();
    int InternalLastError();
    bool InternalSendCommand(const QDBusVariant& v, const QDBusVariant& vError);
    void InternalCancelCommand();
    void PostDisable();
    void PostEnable();
    void InternalLoadAccumulator(const QDBusVariant& v);
    // The creator lets go of the agent.
    void Release();

private:
    // False, with an access-denied answer sent, for a call from another connection.
    bool FromCreator();
    // The creator's direct connection of that name; null for any other.
    QDBusConnection* DirectConnection(const QString& name);
    // Runs `body` for the creator on the agent, turning a HostError into the call's answer.
    template <typename Result, typename Body>
    Result Serve(Body&& body);
    // Runs `body` on the agent; throws HostError, also when the agent has gone.
    template <typename Result, typename Body>
    Result Run(Body&& body);
    void Drop();
    // Takes the object off the bus and off every direct connection.
    void Unexport();

    QPointer<Agent> agent_;
    QDBusConnection connection_;
    QList<QDBusConnection> peers_;  // the creator's direct connections
    QString creator_;
    QString path_;
    bool dropped_ = false;
    AgentServer* server_;
    DeferredDelete deleteGuard_{this};
};

// The factory object of one class: CreateInstance makes a new agent for the caller.
class ClassFactoryObject : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    ClassFactoryObject(const AgentClass& agentClass, AgentServer* server);

public slots:
    QDBusObjectPath CreateInstance();

private:
    const AgentClass& class_;
    AgentServer* server_;
};

// The direct connections of hosts: tickets handed out over the bus, a listener on a socket
// of the user's runtime folder, and the rule that a connection reaches nothing until it has
// shown the ticket of a host on the bus. It then stands for that host alone.
class PeerDoor : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    PeerDoor(const QDBusConnection& bus, AgentServer* server);
    ~PeerDoor() override;

    // The direct connections that `creator` has met over.
    QList<QDBusConnection> PeersOf(const QString& creator) const;
    // The lane met for the direct connection of that name; null for none.
    BusLane* LaneOf(const QString& peer) const;
    // Closes the direct connections of a host that has left the bus.
    void CreatorGone(const QString& creator);

public slots:
    QString Open(QString& ticket);
    QString OpenLane(QString& ticket);
    void Meet(const QString& ticket);

private:
    // The process that asked for a ticket: only a connection of that process may show it.
    struct Asker {
        quint32 pid = 0;
        quint32 uid = 0;
        bool operator==(const Asker&) const = default;
    };
    struct Ticket {
        QString creator;
        QDeadlineTimer until;
        QString peer;  // for a lane: the direct connection it pairs with
        Asker asker;
    };
    struct LaneEnd {
        QString peer;  // "" until it has met
        QString creator;
    };
    struct Peer {
        QDBusConnection connection{QString()};
        QString creator;  // "" until it has met
        Asker asker;      // the process it met for
    };
    void Arrived(const QDBusConnection& connection);
    void Close(const QString& name);
    // A new ticket, good for a while, in `tickets`.
    QString Issue(QHash<QString, Ticket>& tickets, const Ticket& ticket);
    // The ticket shown as `text` by the process `shower`, spent; nothing for an unknown or
    // expired one, or one another process asked for, which stays good for its own.
    static std::optional<Ticket> Redeem(QHash<QString, Ticket>& tickets, const QString& text,
                                        const std::optional<Asker>& shower);
    // The process on the other end of a direct connection or lane, as its socket tells.
    static std::optional<Asker> AskerOf(const QDBusConnection& connection);
    void LaneArrived(std::unique_ptr<BusLane> lane);
    QVariantList ServeLane(BusLane* lane, const BusLane::Call& call);
    // Closes a lane; it goes from the message loop, since it may be serving a call.
    void Drop(BusLane* lane);
    // Answers the call being served with "access denied".
    void Refuse(const QString& why);

    QDBusConnection bus_;
    AgentServer* server_;
    std::unique_ptr<QDBusServer> listener_;
    std::unique_ptr<LaneListener> laneListener_;
    QHash<QString, Ticket> tickets_;
    QHash<QString, Ticket> laneTickets_;
    QHash<QString, Peer> peers_;      // by connection name
    QHash<BusLane*, LaneEnd> lanes_;  // owned as children
};

class AgentServer : public QObject {
    Q_OBJECT
public:
    explicit AgentServer(const QDBusConnection& connection, QObject* parent = nullptr);
    ~AgentServer() override;

    // Exports the factories and claims the five names. False, with the reason in `error`,
    // when the bus is not there or a name belongs to another connection.
    bool Start(QString* error);

    // A new agent of `agentClass` for `creator`, exported on the bus; its path. Nothing, with
    // the reason in `why`, when the creator holds as many agents as one host may.
    std::optional<QDBusObjectPath> Create(const AgentClass& agentClass, const QString& creator,
                                          QString* why);

    int LiveAgents() const { return liveAgents_; }
    // The lane paired with the direct connection of that name; null for none.
    BusLane* LaneOf(const QString& peer) const { return door_.LaneOf(peer); }

    // Whether the server's windows reach a screen. Without one, an agent that would wait for
    // an operator is refused at its start, rather than waiting where nobody sees it.
    void SetOperatorWindows(bool shown) { operatorWindows_ = shown; }
    bool OperatorWindows() const { return operatorWindows_; }

    // After the last agent has gone, or when none came, wait this long, then say idle().
    void SetIdleTime(std::chrono::milliseconds time);

signals:
    // No agent has lived for the idle time, or the bus has gone.
    void idle();

private:
    friend class PeerDoor;
    void AgentGone(const QString& path, const QString& creator);
    void CreatorGone(const QString& creator);
    void WatchCreator(const QString& creator);
    // `creator` has met over `peer`: its agents are served there too.
    void Met(const QString& creator, const QDBusConnection& peer);
    // CommandComplete of `creator` over a lane, for its agent at `path`. Throws HostError,
    // and QDBusError for an agent that is not the creator's.
    void CompleteOverLane(const QString& creator, const QString& path, int commandId);

    QDBusConnection connection_;
    PeerDoor door_;
    QDBusServiceWatcher creators_;
    QTimer idleTimer_;
    QTimer busCheck_;
    int liveAgents_ = 0;
    QHash<QString, AgentBusObject*> agents_;  // by path
    QHash<QString, int> held_;                // the agents of each creator
    bool operatorWindows_ = true;
    quint64 nextAgent_ = 1;
};

}  // namespace tervane
