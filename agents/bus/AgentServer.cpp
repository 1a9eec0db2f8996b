/*
 * Serves agents over D-Bus. A factory object per class creates them, and a wrapper per agent
 * checks the caller and passes each call on. A host may also move off the bus: Open hands it a
 * ticket and a socket address, Meet on the new connection redeems the ticket, and OpenLane then
 * does the same for a command lane. The creator's bus name ties these together, so when that name
 * goes, its agents end first and its connections, lanes and tickets follow. An idle signal is
 * raised once no agent has lived for a set time.
 */
#include "AgentServer.h"

#include <QDBusConnectionInterface>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include "Agent.h"
#include "AgentFactory.h"
#include "BusCall.h"
#include "BusClasses.h"
#include "BusHostObjects.h"
#include "classfactoryadaptor.h"
#include "peeradaptor.h"
#include "unknownadaptor.h"

#include "Help.h"

namespace tervane {
namespace {

// How long a ticket is good for, and how long a new connection may take to show one.
constexpr std::chrono::seconds kPeerWait(20);

// Where the sockets of direct connections and lanes live: the user's alone.
QString RuntimeFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

// An object handed over the bus: its connection's name and its path; "" and "/" for none.
template <typename Object>
QString BusReference(const Object* object, QDBusObjectPath& path) {
    // D-Bus has no empty object path, so "/" fills the place and the empty host name is what tells
    // the caller there is no object.
    path = QDBusObjectPath(object ? object->Path() : QStringLiteral("/"));
    return object ? object->HostName() : QString();
}

}  // namespace

// The server owns this object as a child, while the agent is held by a QPointer that turns null if
// the agent is deleted elsewhere. Release on the agent is therefore due from here, once: in Drop,
// or in the destructor when Drop has not run.
AgentBusObject::AgentBusObject(Agent* agent, const QDBusConnection& connection,
                               const QString& creator, const QString& path, AgentServer* server)
    : QObject(server),
      agent_(agent),
      connection_(connection),
      creator_(creator),
      path_(path),
      server_(server) {
    // The adaptors must be in place before Create registers this object, since it is exported with
    // ExportAdaptors.
    BusClassOf(agent->Class()).addAdaptor(this);
    new UnknownAdaptor(this);
    // The common data comes from the host that created the agent.
    agent->CreateObjectsWith([connection, creator](const QString& progId) {
        // Works on the captured copies, not on members, so the function does not depend on how
        // long this object lives.
        return CreateHostObject(connection, creator, progId);
    });
}

// Covers deletion without Drop, as when the server goes and takes its children with it. After Drop
// there is nothing left to do, and dropped_ keeps the agent from being released twice.
AgentBusObject::~AgentBusObject() {
    if (!dropped_) {
        Unexport();
        if (agent_) {
            agent_->Release();
        }
    }
}

void AgentBusObject::Unexport() {
    connection_.unregisterObject(path_);
    for (QDBusConnection& peer : peers_) {
        peer.unregisterObject(path_);
    }
}

// Exports the agent under the same path it has on the bus. A connection already listed is not
// registered again, and a dropped agent is not brought back.
void AgentBusObject::ServeOn(const QDBusConnection& peer) {
    if (!dropped_ && !DirectConnection(peer.name())) {
        peers_.append(peer);
        // Registers through the stored copy because registerObject is not const and `peer` is;
        // both stand for the same connection.
        peers_.last().registerObject(path_, this, QDBusConnection::ExportAdaptors);
    }
}

// The pointer leads into peers_, so it holds only until the next append in ServeOn.
QDBusConnection* AgentBusObject::DirectConnection(const QString& name) {
    for (QDBusConnection& peer : peers_) {
        if (peer.name() == name) {
            return &peer;
        }
    }
    return nullptr;
}

// Passes calls made inside the process, calls on the bus whose sender is creator_, and calls on a
// connection listed in peers_. With creator ":1.42", a bus call from ":1.57" gets the error reply
// and false.
bool AgentBusObject::FromCreator() {
    // On the bus the sender's name tells; a direct connection has none, but only its host
    // gets there.
    if (!calledFromDBus() || (connection().name() == connection_.name()
                                  ? message().service() == creator_
                                  : DirectConnection(connection().name()) != nullptr)) {
        return true;
    }
    sendErrorReply(
        QDBusError::AccessDenied,
        QStringLiteral("The agent %1 answers only the connection that created it").arg(path_));
    return false;
}

template <typename Result, typename Body>
Result AgentBusObject::Run(Body&& body) {
    // Opened before the agent is touched: the body may run a loop in which Release arrives, and
    // Drop then asks deleteGuard_ to delete this very object while the body is still on the stack.
    DeferredDelete::Scope scope(deleteGuard_);
    // The two can differ: agent_ is null when the agent was deleted elsewhere, and dropped_ is set
    // from the start of Drop, while the agent may still exist.
    if (!agent_ || dropped_) {
        throw HostError{kErrObjectNotSet, QStringLiteral("Tervane"),
                        QStringLiteral("The agent has been released")};
    }
    return body(*agent_);
}

// The caller is checked before the agent is touched. Members that return nothing use bool and
// return true, since Run has to hand back some value.
template <typename Result, typename Body>
Result AgentBusObject::Serve(Body&& body) {
    if (!FromCreator()) {
        // FromCreator has already sent the error, so this value does not reach the caller.
        return Result{};
    }
    return ServeCall<Result>(*this, [&] { return Run<Result>(body); });
}

// Uses Run rather than Serve because a lane call has no D-Bus message to check or answer. The
// server has compared the creator before it calls, and a HostError goes on up to the lane.
void AgentBusObject::CompleteOverLane(int commandId) {
    Run<bool>([&](Agent& agent) {
        agent.CommandComplete(commandId);
        return true;
    });
}

// The cast gives null when there is no context or it is not one that lives on the bus; the answer
// is then "" with path "/".
QString AgentBusObject::Context(QDBusObjectPath& obj) {
    return Serve<QString>([&](Agent& agent) {
        return BusReference(dynamic_cast<const BusHostContext*>(agent.Context().get()), obj);
    });
}

QString AgentBusObject::Common(QDBusObjectPath& obj) {
    return Serve<QString>([&](Agent& agent) {
        // Held in a local so that the object outlives the reading of its name and path.
        const std::shared_ptr<ICommonData> common = agent.Common();
        return BusReference(dynamic_cast<const BusCommonData*>(common.get()), obj);
    });
}

void AgentBusObject::SaveInstructions(const QDBusVariant& v) {
    Serve<bool>([&](Agent& agent) {
        agent.SaveInstructions(FromBus(v.variant()));
        return true;
    });
}

bool AgentBusObject::IsActive() {
    return Serve<bool>([](Agent& agent) { return agent.IsActive(); });
}

void AgentBusObject::CommandComplete(int lCndId) {
    Serve<bool>([&](Agent& agent) {
        agent.CommandComplete(lCndId);
        return true;
    });
}

bool AgentBusObject::CommandPending() {
    return Serve<bool>([](Agent& agent) { return agent.CommandPending(); });
}

void AgentBusObject::InternalTerminate() {
    Serve<bool>([](Agent& agent) {
        agent.InternalTerminate();
        return true;
    });
}

QString AgentBusObject::Name() {
    return Serve<QString>([](Agent& agent) { return agent.Name(); });
}

QString AgentBusObject::MachineKey() {
    return Serve<QString>([](Agent& agent) { return agent.MachineKey(); });
}

QString AgentBusObject::UserKey() {
    return Serve<QString>([](Agent& agent) { return agent.UserKey(); });
}

// Both refusals come before the context is built, so a refused call has not initialized the agent
// and the host may try again.
short AgentBusObject::Initialize(const QString& hostName, const QDBusObjectPath& obj,
                                 const QString& sCmdLine) {
    return Serve<short>([&](Agent& agent) -> short {
        // For a bus call the context is built on the caller's own connection name, whatever name
        // it gave. A well-known name owned by ":1.42" passes for creator ":1.42" and is replaced
        // by it; a name without an owner yields an empty string and is refused.
        QString host = creator_;
        if (calledFromDBus() && hostName != creator_ &&
            connection_.interface()->serviceOwner(hostName).value() != creator_) {
            // The agent would post host commands and part-program lines to whoever that is.
            throw HostError{kErrObjectNotSet, agent.Class().progId,
                            QStringLiteral("The host context must belong to the caller, not "
                                           "to %1")
                                .arg(hostName)};
        }
        if (!calledFromDBus()) {
            host = hostName;
        }
        const AgentClass& agentClass = agent.Class();
        // Decided here and not in Create, because whether an operator is needed depends on the
        // command line, which is first known now.
        if (!server_->OperatorWindows() && agentClass.NeedsOperator(sCmdLine)) {
            throw HostError{
                kErrCannotCreateObject, agentClass.progId,
                QStringLiteral("tervane-server has no display, so nobody would see the window of "
                               "%1: start it from a desktop session (DISPLAY or WAYLAND_DISPLAY "
                               "set), or let the host pass its display to the bus before it "
                               "activates the server")
                    .arg(agentClass.progId)};
        }
        // The agent calls back the way it was called: over the direct connection, if so, and
        // its host commands over that connection's lane.
        QDBusConnection* direct =
            calledFromDBus() ? DirectConnection(connection().name()) : nullptr;
        auto context = std::make_shared<BusHostContext>(direct ? *direct : connection_, host,
                                                        obj.path(), direct != nullptr);
        if (direct) {
            // Looked up at this moment; the result is null when no connected lane has met for this
            // direct connection.
            context->PostOver(server_->LaneOf(direct->name()));
        }
        return agent.Initialize(context, sCmdLine);
    });
}

void AgentBusObject::Terminate() {
    Serve<bool>([](Agent& agent) {
        agent.Terminate();
        return true;
    });
}

int AgentBusObject::InternalLastError() {
    return Serve<int>([](Agent& agent) { return agent.InternalLastError(); });
}

bool AgentBusObject::InternalSendCommand(const QDBusVariant& v, const QDBusVariant&) {
    // The error argument has no effect.
    return Serve<bool>(
        [&](Agent& agent) { return agent.InternalSendCommand(FromBus(v.variant())); });
}

void AgentBusObject::InternalCancelCommand() {
    Serve<bool>([](Agent& agent) {
        agent.InternalCancelCommand();
        return true;
    });
}

void AgentBusObject::PostDisable() {
    Serve<bool>([](Agent& agent) {
        agent.PostDisable();
        return true;
    });
}

void AgentBusObject::PostEnable() {
    Serve<bool>([](Agent& agent) {
        agent.PostEnable();
        return true;
    });
}

void AgentBusObject::InternalLoadAccumulator(const QDBusVariant& v) {
    Serve<bool>([&](Agent& agent) {
        agent.InternalLoadAccumulator(FromBus(v.variant()));
        return true;
    });
}

// Goes round Serve, so releasing an agent that is already dropped is no error: Drop simply
// returns.
void AgentBusObject::Release() {
    if (FromCreator()) {
        Drop();
    }
}

// Called by the server and not by a host, so there is no sender to check.
void AgentBusObject::CreatorGone() {
    Drop();
}

void AgentBusObject::Drop() {
    if (dropped_) {
        return;
    }
    // Set first, because Terminate may run a loop in which Release or CreatorGone comes in; the
    // second Drop then returns at once. Unexport follows so that no further host call finds the
    // object while the agent ends.
    dropped_ = true;
    Unexport();
    if (QPointer<Agent> agent = agent_) {
        // The agent ends here rather than in its destructor, where no host call belongs.
        agent->Terminate();
        // Terminate may have led to the agent's deletion; the local QPointer is null in that case.
        if (agent) {
            agent->Release();
        }
    }
    // When the object is deleted, its destroyed signal leads to AgentGone, which gives back the
    // host's place in the count.
    deleteGuard_.Request();
}

// Keeps a reference to the class, which must therefore outlive this object.
ClassFactoryObject::ClassFactoryObject(const AgentClass& agentClass, AgentServer* server)
    : QObject(server), class_(agentClass), server_(server) {
    new ClassFactoryAdaptor(this);
}

// The sender's bus name becomes the creator, the identity each later call is checked against. A
// call from inside the process has no sender and leaves it empty.
QDBusObjectPath ClassFactoryObject::CreateInstance() {
    QString why;
    const std::optional<QDBusObjectPath> path =
        server_->Create(class_, calledFromDBus() ? message().service() : QString(), &why);
    if (!path) {
        sendErrorReply(QDBusError::LimitsExceeded, why);
        // Just a valid path for the return type; the caller gets the error sent above.
        return QDBusObjectPath(QStringLiteral("/"));
    }
    return *path;
}

PeerDoor::PeerDoor(const QDBusConnection& bus, AgentServer* server) : bus_(bus), server_(server) {
    new PeerAdaptor(this);
}

PeerDoor::~PeerDoor() {
    // keys() returns a copy, which the loop needs because Close removes entries from peers_. The
    // other loops over keys() in this class rest on the same.
    for (const QString& name : peers_.keys()) {
        Close(name);
    }
    if (listener_) {
        // Read before the reset, which destroys the object that knows it.
        const QString address = listener_->address();
        listener_.reset();
        // Qt closes its listener later, at a time a program that leaves never reaches: its
        // socket's file would stay in the runtime folder.
        for (const QString& part : address.section(u':', 1).split(u',')) {
            // From "unix:path=/run/user/1000/dbus-x,guid=ab" the section after the first colon is
            // split into "path=/run/user/1000/dbus-x" and "guid=ab"; cutting five characters off
            // the first leaves the file name. An address without a path part has no file to
            // remove.
            if (part.startsWith(QLatin1String("path="))) {
                QFile::remove(part.mid(5));
            }
        }
    }
}

// A list, since nothing stops a host from opening several direct connections.
QList<QDBusConnection> PeerDoor::PeersOf(const QString& creator) const {
    QList<QDBusConnection> connections;
    for (const Peer& peer : peers_) {
        if (peer.creator == creator) {
            connections.append(peer.connection);
        }
    }
    return connections;
}

// Closing a connection also drops its lanes. The tickets go too, so one handed out but not yet
// shown cannot be redeemed after its host has left.
void PeerDoor::CreatorGone(const QString& creator) {
    for (const QString& name : peers_.keys()) {
        if (peers_.value(name).creator == creator) {
            Close(name);
        }
    }
    tickets_.removeIf([&](const auto& ticket) { return ticket.value().creator == creator; });
    laneTickets_.removeIf([&](const auto& ticket) { return ticket.value().creator == creator; });
}

void PeerDoor::Refuse(const QString& why) {
    sendErrorReply(QDBusError::AccessDenied, why);
}

QString PeerDoor::Issue(QHash<QString, Ticket>& tickets, const Ticket& ticket) {
    // Sweeping at each issue keeps unused tickets from piling up, as no timer removes them.
    tickets.removeIf([](const auto& t) { return t.value().until.hasExpired(); });
    quint32 words[4];
    // The system generator draws from the operating system's secure source, so a ticket cannot be
    // worked out from earlier ones.
    QRandomGenerator::system()->fillRange(words);
    QString text;
    for (const quint32 word : words) {
        // Each word is padded to eight hex digits, 42 giving "0000002a", so the text has 32
        // characters whatever the numbers are.
        text += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    }
    tickets.insert(text, ticket);
    return text;
}

// FarEndOf fills the process and user ids, and its result decides whether they count. Without them
// Redeem refuses, so a far end that cannot be told apart gets nothing. The raw pointer still
// belongs to Qt.
std::optional<PeerDoor::Asker> PeerDoor::AskerOf(const QDBusConnection& connection) {
    Asker asker;
    return BusLane::FarEndOf(static_cast<DBusConnection*>(connection.internalPointer()), asker.pid,
                             asker.uid)
               ? std::optional(asker)
               : std::nullopt;
}

// An unknown text and a wrong process both leave the table as it was. Once the right process shows
// a ticket it is removed, even if it turns out to have expired.
std::optional<PeerDoor::Ticket> PeerDoor::Redeem(QHash<QString, Ticket>& tickets,
                                                 const QString& text,
                                                 const std::optional<Asker>& shower) {
    const auto found = tickets.constFind(text);
    if (found == tickets.constEnd()) {
        return std::nullopt;
    }
    // Seen going by, a ticket is no key: shown by another process it opens nothing, and the
    // host it was issued to may still use it.
    if (!shower || *shower != found->asker) {
        return std::nullopt;
    }
    // Copied out first, because the erase ends what `found` refers to.
    const Ticket ticket = *found;
    tickets.erase(found);  // good once, and an expired one is gone anyway
    return ticket.until.hasExpired() ? std::nullopt : std::optional(ticket);
}

// Returns the socket address and puts the ticket in the out argument. Each failure sends its own
// error reply, and the empty string returned after it is not seen.
QString PeerDoor::Open(QString& ticket) {
    // The door is exported on the direct connections as well, where a host must not fetch further
    // tickets, so the name has to be that of the bus.
    if (!calledFromDBus() || connection().name() != bus_.name()) {
        Refuse(QStringLiteral("A direct connection is opened over the bus"));
        return QString();
    }
    if (!listener_) {
        // The runtime folder is the user's alone; the listener takes only the user's own
        // processes as well.
        auto listener =
            std::make_unique<QDBusServer>(QStringLiteral("unix:dir=") + RuntimeFolder());
        if (!listener->isConnected()) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("No direct connections here: %1")
                                                   .arg(listener->lastError().message()));
            return QString();
        }
        connect(listener.get(), &QDBusServer::newConnection, this, &PeerDoor::Arrived);
        // Kept only once it listens, so after a failure the next Open tries again.
        listener_ = std::move(listener);
    }
    // A direct connection closed by its host stays listed until a sweep like this one or until the
    // host leaves the bus.
    for (const QString& name : peers_.keys()) {
        if (!peers_.value(name).connection.isConnected()) {
            Close(name);  // its host has closed it
        }
    }
    // The bus knows who asks; the socket will tell who shows the ticket.
    QDBusConnectionInterface* bus = connection().interface();
    // Both ids come from the bus daemon and not from the caller's own word. If the caller has
    // already left, the replies are invalid and no ticket is issued.
    const QDBusReply<uint> pid = bus->servicePid(message().service());
    const QDBusReply<uint> uid = bus->serviceUid(message().service());
    if (!pid.isValid() || !uid.isValid()) {
        sendErrorReply(QDBusError::AccessDenied,
                       QStringLiteral("The bus does not say which process asks for a ticket"));
        return QString();
    }
    // The empty peer marks a ticket for a direct connection; lane tickets name the connection they
    // pair with.
    ticket = Issue(tickets_, Ticket{message().service(), QDeadlineTimer(kPeerWait), QString(),
                                    Asker{pid.value(), uid.value()}});
    return listener_->address();
}

// The reverse of Open: it must be called over a direct connection that has already met. A bus call
// carries a name that is not in peers_ and is refused.
QString PeerDoor::OpenLane(QString& ticket) {
    const QString name = calledFromDBus() ? connection().name() : QString();
    const auto peer = peers_.constFind(name);
    if (peer == peers_.constEnd() || peer->creator.isEmpty()) {
        Refuse(QStringLiteral("A lane is opened over a met direct connection"));
        return QString();
    }
    if (!laneListener_) {
        QString error;
        laneListener_ = LaneListener::Listen(
            RuntimeFolder(),
            [this](std::unique_ptr<BusLane> lane) { LaneArrived(std::move(lane)); }, &error);
        if (!laneListener_) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("No lanes here: %1").arg(error));
            return QString();
        }
    }
    // The new ticket takes over the creator and process proven at Meet, so the lane must come from
    // the same process as the direct connection.
    ticket =
        Issue(laneTickets_, Ticket{peer->creator, QDeadlineTimer(kPeerWait), name, peer->asker});
    return laneListener_->Address();
}

// Lanes are keyed by pointer, so this searches them all. An unmet lane has an empty peer and does
// not match, and one that has lost its connection is passed over even before it is dropped.
BusLane* PeerDoor::LaneOf(const QString& peer) const {
    for (auto it = lanes_.constBegin(); it != lanes_.constEnd(); ++it) {
        if (it.value().peer == peer && it.key()->IsConnected()) {
            return it.key();
        }
    }
    return nullptr;
}

void PeerDoor::LaneArrived(std::unique_ptr<BusLane> lane) {
    BusLane* arrived = lane.release();
    // Ownership passes from the unique_ptr to the door as parent; from here on a lane goes through
    // Drop.
    arrived->setParent(this);
    // Must come before Serve, since ServeLane refuses a lane that is not listed.
    lanes_.insert(arrived, LaneEnd{});
    arrived->Serve([this, arrived](const BusLane::Call& call) { return ServeLane(arrived, call); });
    connect(arrived, &BusLane::closed, this, [this, arrived] { Drop(arrived); });
    const QPointer<BusLane> unmet(arrived);
    // Closes a lane that has not met in time. One dropped but not yet deleted also reads as an
    // empty peer here; Drop then finds no entry and does nothing.
    QTimer::singleShot(kPeerWait, this, [this, unmet] {
        if (unmet && lanes_.value(unmet).peer.isEmpty()) {
            Drop(unmet);
        }
    });
}

// A lane's first call has to be Meet, which ties it to a host; after that it carries
// CommandComplete alone. Errors are thrown for the lane to deal with, as there is no D-Bus message
// to reply to.
QVariantList PeerDoor::ServeLane(BusLane* lane, const BusLane::Call& call) {
    const auto end = lanes_.find(lane);
    if (end == lanes_.end()) {
        throw QDBusError(QDBusError::AccessDenied, QStringLiteral("The lane is closed"));
    }
    if (end->peer.isEmpty()) {
        // Only Meet until it has met, and a wrong ticket closes it.
        const bool meet =
            call.path == kPeerPath && BusLane::MemberOf(call) == BusLane::Member::Meet;
        Asker farEnd;
        // Redeem runs only for a Meet, so some other first call spends no ticket.
        const std::optional<Ticket> shown =
            meet ? Redeem(
                       laneTickets_, call.arguments.front().toString(),
                       lane->FarEnd(farEnd.pid, farEnd.uid) ? std::optional(farEnd) : std::nullopt)
                 : std::nullopt;
        // The direct connection it pairs with must still stand for that host.
        if (!shown || peers_.value(shown->peer).creator != shown->creator) {
            // Left to the event loop because the lane is still serving this call. The QPointer
            // covers its deletion in the meantime, and Drop accepts null.
            const QPointer<BusLane> refused(lane);
            QTimer::singleShot(0, this, [this, refused] { Drop(refused); });
            throw QDBusError(QDBusError::AccessDenied,
                             meet ? QStringLiteral("No such ticket")
                                  : QStringLiteral("Meet is the first call of a new lane"));
        }
        // A peer that is no longer empty is what marks the lane as met, lets LaneOf find it and
        // disarms the timer set on arrival.
        end->peer = shown->peer;
        end->creator = shown->creator;
        return {};
    }
    if (BusLane::MemberOf(call) == BusLane::Member::CommandComplete) {
        // A copy: the agent's handler may run a loop in which lanes come and go.
        const QString creator = end->creator;
        // The path comes from the call but the creator from the redeemed ticket, so a host cannot
        // complete commands of another's agents. `end` must not be used after this, since the
        // lanes may have changed.
        server_->CompleteOverLane(creator, call.path, call.arguments.front().toInt());
        return {};
    }
    throw QDBusError(QDBusError::UnknownMethod,
                     QStringLiteral("A lane carries no %1 to %2").arg(call.member, call.path));
}

// The entry is removed before Close because the lane's closed signal leads back here; the second
// call then finds nothing. Deletion waits for the event loop, as the lane may still be on the
// stack.
void PeerDoor::Drop(BusLane* lane) {
    if (lane && lanes_.remove(lane)) {
        lane->Close();
        lane->deleteLater();
    }
}

void PeerDoor::Arrived(const QDBusConnection& connection) {
    const QString name = connection.name();
    // Listed with an empty creator, which is how Meet, OpenLane and the timer below recognize a
    // connection that has not met.
    peers_.insert(name, Peer{connection, QString(), {}});
    // Only Meet is there to call until the connection has met.
    QDBusConnection(connection).registerObject(kPeerPath, this, QDBusConnection::ExportAdaptors);
    // The contains check matters: value() on a name already gone would also show an empty creator.
    QTimer::singleShot(kPeerWait, this, [this, name] {
        if (peers_.contains(name) && peers_.value(name).creator.isEmpty()) {
            Close(name);
        }
    });
}

// Works once per connection: a second Meet finds the creator set and is refused, as is a call over
// the bus, whose name is not in peers_.
void PeerDoor::Meet(const QString& ticket) {
    const QString name = calledFromDBus() ? connection().name() : QString();
    const auto peer = peers_.find(name);
    if (peer == peers_.end() || !peer->creator.isEmpty()) {
        Refuse(QStringLiteral("Meet is the first call of a new direct connection"));
        return;
    }
    // The process is read from the socket itself, to be matched with the one the bus named when
    // the ticket was issued.
    const std::optional<Ticket> shown = Redeem(tickets_, ticket, AskerOf(peer->connection));
    if (!shown) {
        Refuse(QStringLiteral("No such ticket"));
        // After the answer has gone.
        QTimer::singleShot(0, this, [this, name] { Close(name); });
        return;
    }
    // Set before Met, which may find the host already gone and queue CreatorGone; that looks for
    // the connection by its creator.
    peer->creator = shown->creator;
    peer->asker = shown->asker;
    // The door stays there for OpenLane.
    server_->Met(peer->creator, peer->connection);
}

// Does nothing for a name no longer listed, so timers, sweeps and CreatorGone may each ask for the
// same connection.
void PeerDoor::Close(const QString& name) {
    if (peers_.remove(name)) {
        QDBusConnection::disconnectFromPeer(name);
        // Its lane with it.
        for (BusLane* lane : lanes_.keys()) {
            if (lanes_.value(lane).peer == name) {
                Drop(lane);
            }
        }
    }
}

// The timers are only set up here; Start sets them going. The door receives a server still under
// construction and does no more than store the pointer.
AgentServer::AgentServer(const QDBusConnection& connection, QObject* parent)
    : QObject(parent),
      connection_(connection),
      door_(connection, this),
      creators_(QString(), connection, QDBusServiceWatcher::WatchForUnregistration) {
    idleTimer_.setSingleShot(true);
    idleTimer_.setInterval(std::chrono::seconds(60));
    connect(&idleTimer_, &QTimer::timeout, this, &AgentServer::idle);
    // A bus that goes away (the end of a session) leaves the server nobody to serve.
    busCheck_.setInterval(std::chrono::seconds(1));
    connect(&busCheck_, &QTimer::timeout, this, [this] {
        // Checked every second, so idle() is raised again each time while the bus stays away, and
        // its receiver must put up with repeats.
        if (!connection_.isConnected()) {
            emit idle();
        }
    });
    connect(&creators_, &QDBusServiceWatcher::serviceUnregistered, this, &AgentServer::CreatorGone);
}

AgentServer::~AgentServer() = default;

// A countdown under way begins again with the new length. While agents live the timer is stopped
// and stays so.
void AgentServer::SetIdleTime(std::chrono::milliseconds time) {
    idleTimer_.setInterval(time);
    if (idleTimer_.isActive()) {
        idleTimer_.start();
    }
}

// Exports the door and the factories, claims the names, then starts the timers. A failure returns
// at once with the reason and leaves the earlier registrations in place.
bool AgentServer::Start(QString* error) {
    if (!connection_.isConnected()) {
        *error = QStringLiteral("no session bus: %1").arg(connection_.lastError().message());
        return false;
    }
    // The objects first: a caller that started the server by activation calls as soon as the
    // name is there.
    if (!connection_.registerObject(kPeerPath, &door_, QDBusConnection::ExportAdaptors)) {
        *error = QStringLiteral("cannot export %1").arg(kPeerPath);
        return false;
    }
    for (const AgentClass& agentClass : AgentClasses()) {
        auto* factory = new ClassFactoryObject(agentClass, this);
        if (!connection_.registerObject(FactoryPath(agentClass.progId), factory,
                                        QDBusConnection::ExportAdaptors)) {
            *error = QStringLiteral("cannot export %1").arg(FactoryPath(agentClass.progId));
            return false;
        }
    }
    for (const AgentClass& agentClass : AgentClasses()) {
        // Without queueing, a name that is taken fails now rather than coming to this server at
        // some later time, and no other program can take it over afterwards.
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
            connection_.interface()->registerService(
                agentClass.progId, QDBusConnectionInterface::DontQueueService,
                QDBusConnectionInterface::DontAllowReplacement);
        // A valid reply may still say that the name was not granted, so both are tested; only an
        // invalid one carries an error text from the bus.
        if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
            *error = reply.isValid() ? QStringLiteral("the name %1 belongs to another program")
                                           .arg(agentClass.progId)
                                     : reply.error().message();
            return false;
        }
    }
    // Started with no agent yet, so a server that nobody asks for one also reports idle.
    idleTimer_.start();
    busCheck_.start();
    return true;
}

std::optional<QDBusObjectPath> AgentServer::Create(const AgentClass& agentClass,
                                                   const QString& creator, QString* why) {
    // An unknown creator counts as 0. With a limit of 3, a host holding 2 gets its third, and the
    // next request finds 3 >= 3 and is refused before anything is created.
    if (const int most = MostAgentsPerHost(); held_.value(creator) >= most) {
        *why = QStringLiteral(
                   "A host may hold at most %1 agents of this server at once (the setting "
                   "MostAgentsPerHost); release one first")
                   .arg(most);
        return std::nullopt;
    }
    Agent* agent = CreateAgent(agentClass.progId);
    // One counter serves all classes and only rises: the first agent's path ends in "/1", the next
    // in "/2" whatever its class. A late call on an old path therefore cannot land on a newer
    // agent.
    const QString path =
        FactoryPath(agentClass.progId) + QLatin1Char('/') + QString::number(nextAgent_++);
    auto* object = new AgentBusObject(agent, connection_, creator, path, this);
    connection_.registerObject(path, object, QDBusConnection::ExportAdaptors);
    ++liveAgents_;
    agents_.insert(path, object);
    ++held_[creator];
    idleTimer_.stop();
    // Path and creator are captured by value because destroyed is emitted when the object's own
    // members are already gone.
    connect(object, &QObject::destroyed, this, [this, path, creator] { AgentGone(path, creator); });
    // For a host that met before it created this agent; Met handles the other order.
    for (const QDBusConnection& peer : door_.PeersOf(creator)) {
        object->ServeOn(peer);
    }
    WatchCreator(creator);
    return QDBusObjectPath(path);
}

// Create and Met both come here, and the check keeps a host with many agents from being watched
// more than once.
void AgentServer::WatchCreator(const QString& creator) {
    if (!creator.isEmpty() && !creators_.watchedServices().contains(creator)) {
        // Watching starts before the question below is asked. A host that left earlier is caught
        // by the question, one that leaves later by the signal, and no gap remains between them.
        creators_.addWatchedService(creator);
        // Gone before the watch began: no signal would come.
        if (!connection_.interface()->isServiceRegistered(creator).value()) {
            // Queued because Create has not yet returned its path and Met is still answering a
            // call.
            QTimer::singleShot(0, this, [this, creator] { CreatorGone(creator); });
        }
    }
}

// Undoes the bookkeeping of Create, and starts the idle countdown when the count of live agents
// falls from 1 to 0.
void AgentServer::AgentGone(const QString& path, const QString& creator) {
    agents_.remove(path);
    // The entry is erased at zero, so held_ lists only hosts with agents and does not grow with
    // each host that comes and goes.
    if (const auto held = held_.find(creator); held != held_.end() && --*held <= 0) {
        held_.erase(held);
    }
    if (--liveAgents_ == 0) {
        idleTimer_.start();
    }
}

void AgentServer::Met(const QString& creator, const QDBusConnection& peer) {
    // A host that leaves the bus takes its direct connection with it.
    WatchCreator(creator);
    // These are the agents created before the host met; later ones receive the connection in
    // Create.
    for (AgentBusObject* object : std::as_const(agents_)) {
        if (object->Creator() == creator) {
            object->ServeOn(peer);
        }
    }
}

void AgentServer::CompleteOverLane(const QString& creator, const QString& path, int commandId) {
    // Looked up by its path: another host's thousand idle agents cost nothing here.
    if (AgentBusObject* object = agents_.value(path); object && object->Creator() == creator) {
        object->CompleteOverLane(commandId);
        return;
    }
    // As on a direct connection: another host's agents are not there at all.
    throw QDBusError(QDBusError::UnknownObject, QStringLiteral("No such object: %1").arg(path));
}

// Ends what the host left behind: its agents first, so that they leave their direct connections
// while those are still open, then the door's share.
void AgentServer::CreatorGone(const QString& creator) {
    creators_.removeWatchedService(creator);
    // Guarded: an agent that ends may run a loop in which others go.
    QList<QPointer<AgentBusObject>> theirs;
    // Gathered into a list of its own because ending an agent can lead to AgentGone, which removes
    // entries from agents_ and would upset a loop over it.
    for (AgentBusObject* object : std::as_const(agents_)) {
        if (object->Creator() == creator) {
            theirs.append(object);
        }
    }
    for (const QPointer<AgentBusObject>& object : theirs) {
        if (object) {
            object->CreatorGone();
        }
    }
    door_.CreatorGone(creator);
}

}  // namespace tervane
