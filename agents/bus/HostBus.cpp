/*
 * Puts a host's contexts and common data on D-Bus, and drives agents that live in a server
 * process. RemoteAgent::Create asks the class factory on the bus for an agent, then DirectTo moves
 * further calls to a private connection, with a lane beside it where the server offers one. Each
 * step down is optional: without a lane the direct connection carries the calls, and without a
 * direct connection the bus does. The contexts are children of HostBusExports named by their
 * object path, and that name is how withdrawal, new connections and lane calls find them. Waiting
 * for an answer lets incoming calls be served, so exports must be in place before a wait begins.
 */
#include "HostBus.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTimer>

#include <atomic>

#include "BusCall.h"
#include "BusClasses.h"
#include "classfactoryadaptor.h"
#include "classfactoryproxy.h"
#include "commondataadaptor.h"
#include "hostcontextadaptor.h"
#include "peerproxy.h"
#include "unknownadaptor.h"
#include "unknownproxy.h"

namespace tervane {
namespace {

// Where a server's door says to connect, and the ticket to show there.
struct Door {
    QString address;
    QString ticket;
};

// The door's answer; nothing when the server has no such door or refuses.
std::optional<Door> Opened(QDBusPendingReply<QString, QString> reply) {
    // A refusal is an ordinary outcome here: the HostError stops at this point and turns into
    // nothing, so callers fall back to the slower route.
    try {
        Await(reply, kPeerPath);
    } catch (const HostError&) {
        return std::nullopt;
    }
    // Both arguments are read only after Await has returned without throwing, when the reply is
    // complete.
    return Door{reply.argumentAt<0>(), reply.argumentAt<1>()};
}

}  // namespace

HostContextBusObject::HostContextBusObject(std::shared_ptr<IHostContext> context, QObject* parent)
    : QObject(parent), context_(std::move(context)) {
    // The adaptor is a child of this object, which is what registration with ExportAdaptors looks
    // for; it is deleted along with the object.
    new HostContextAdaptor(this);
}

// The D-Bus slots of this class run their work through here, passing the object itself because its
// QDBusContext knows the call being answered. PostFromLane stays outside, since a lane call has no
// such context.
template <typename Result, typename Body>
Result HostContextBusObject::Serve(Body&& body) {
    return ServeCall<Result>(*this, std::forward<Body>(body));
}

int HostContextBusObject::Language() {
    return Serve<int>([&] { return context_->Language(); });
}

QDBusVariant HostContextBusObject::CommonDataProcess() {
    return Serve<QDBusVariant>([&] { return QDBusVariant(context_->CommonDataProcess()); });
}

QDBusVariant HostContextBusObject::CommonDataHandle() {
    return Serve<QDBusVariant>([&] { return QDBusVariant(context_->CommonDataHandle()); });
}

int HostContextBusObject::CommandPost(const QString& command, bool flag1, bool flag2) {
    return Serve<int>([&] { return context_->CommandPost(command, flag1, flag2); });
}

// The lambda returns true only to give Serve a result type; the value is dropped, as in the other
// slots that return nothing.
void HostContextBusObject::CommandAbort(int commandId) {
    Serve<bool>([&] {
        // The context works on a local copy, so whatever it does to the id does not travel back to
        // the caller.
        int32_t id = commandId;
        context_->CommandAbort(id);
        return true;
    });
}

void HostContextBusObject::AgentComplete(bool flag) {
    Serve<bool>([&] {
        context_->AgentComplete(flag);
        return true;
    });
}

void HostContextBusObject::InstructionAccumulator(const QVariantList& instruction) {
    Serve<bool>([&] {
        // FromBus yields a variant, so the converted list has to be taken out of it again.
        context_->InstructionAccumulator(FromBus(instruction).toList());
        return true;
    });
}

QString HostContextBusObject::MachineKey() {
    return Serve<QString>([&] { return context_->MachineKey(); });
}

QString HostContextBusObject::UserKey() {
    return Serve<QString>([&] { return context_->UserKey(); });
}

QString HostContextBusObject::WorkingDirectory() {
    return Serve<QString>([&] {
        const QString folder = context_->WorkingDirectory();
        // A context that names no folder means the current directory of the host process, which is
        // resolved here because the agent's process may have a different one.
        return folder.isEmpty() ? QDir::currentPath() : folder;
    });
}

int HostContextBusObject::Message(const QString& text, int style, const QString& title) {
    return Serve<int>([&] { return context_->Message(text, style, title); });
}

void HostContextBusObject::Note(const QString& text) {
    Serve<bool>([&] {
        context_->Note(text);
        return true;
    });
}

CommonDataBusObject::CommonDataBusObject(std::shared_ptr<ICommonData> data,
                                         const QDBusConnection& connection, const QString& path,
                                         QObject* parent)
    : QObject(parent), data_(std::move(data)), connection_(connection), path_(path) {
    // Two adaptors on one object let a single path answer two D-Bus interfaces.
    new CommonDataAdaptor(this);
    new UnknownAdaptor(this);
}

template <typename Result, typename Body>
Result CommonDataBusObject::Serve(Body&& body) {
    return ServeCall<Result>(*this, std::forward<Body>(body));
}

// Both values arrive wrapped in a D-Bus variant; the wrapper comes off first, then FromBus
// converts the content.
bool CommonDataBusObject::Initialize(const QDBusVariant& process, const QDBusVariant& handle) {
    return Serve<bool>(
        [&] { return data_->Initialize(FromBus(process.variant()), FromBus(handle.variant())); });
}

bool CommonDataBusObject::Inches() {
    return Serve<bool>([&] { return data_->Inches(); });
}

double CommonDataBusObject::s7() {
    return Serve<double>([&] { return data_->s7(); });
}

// The path is taken off the connection at once, so later calls no longer reach the object.
// Deletion waits for the event loop, because this slot may be running inside a call that the
// object is still serving.
void CommonDataBusObject::Release() {
    connection_.unregisterObject(path_);
    deleteLater();
}

// The factory goes on the bus connection here; Meet registers the same object again on each direct
// connection.
HostBusExports::HostBusExports(const QDBusConnection& connection, CommonDataFactory commonData,
                               QObject* parent)
    : QObject(parent), connection_(connection), commonData_(std::move(commonData)) {
    new ClassFactoryAdaptor(this);
    connection_.registerObject(FactoryPath(kCommonDataProgId), this,
                               QDBusConnection::ExportAdaptors);
}

HostBusExports::~HostBusExports() {
    connection_.unregisterObject(FactoryPath(kCommonDataProgId));
    // keys() returns a copy, so DropLane can remove entries from lanes_ while the loop runs.
    for (const QString& server : lanes_.keys()) {
        DropLane(server);
    }
    // Lanes are closed before this, then each direct connection is dropped by the name it was
    // given in Meet.
    for (const QDBusConnection& peer : std::as_const(direct_)) {
        QDBusConnection::disconnectFromPeer(peer.name());
    }
}

// The bus comes first, then the direct connections. The list holds copies, but a copied
// QDBusConnection refers to the same connection, so registering through it takes effect.
QList<QDBusConnection> HostBusExports::Connections() const {
    QList<QDBusConnection> connections{connection_};
    connections.append(direct_.values());
    return connections;
}

// The number comes from the counter that CreateInstance also uses, so paths are unique but may
// skip: a context, a common-data object and another context give /Host/Context/1, then a factory
// path ending in /2, then /Host/Context/3. Connections met later pick the object up in Meet.
QString HostBusExports::Export(std::shared_ptr<IHostContext> context) {
    const QString path = QStringLiteral("/Host/Context/%1").arg(next_++);
    auto* object = new HostContextBusObject(std::move(context), this);
    object->setObjectName(path);
    for (QDBusConnection& connection : Connections()) {
        connection.registerObject(path, object, QDBusConnection::ExportAdaptors);
    }
    return path;
}

// An unknown path does no harm: nothing is found and nothing is deleted.
void HostBusExports::Withdraw(const QString& path) {
    for (QDBusConnection& connection : Connections()) {
        connection.unregisterObject(path);
    }
    if (auto* object = findChild<HostContextBusObject*>(path, Qt::FindDirectChildrenOnly)) {
        object->setObjectName(QString());  // off the lanes at once, as off the connections
        object->deleteLater();
    }
}

// Returns the kept connection while it is up. A dead one is cleared away together with its lane
// before a new meeting is tried. When the meeting fails the bus connection is returned but not
// stored, so the next call for this server tries again.
QDBusConnection HostBusExports::DirectTo(const QString& server) {
    if (const auto known = direct_.constFind(server); known != direct_.constEnd()) {
        if (known->isConnected()) {
            return *known;
        }
        QDBusConnection::disconnectFromPeer(known->name());
        direct_.erase(known);
        DropLane(server);
    }
    if (std::optional<QDBusConnection> peer = Meet(server)) {
        direct_.insert(server, *peer);
        // Failing to open a lane leaves the direct connection in use; lanes_ then has no entry and
        // LaneTo gives null.
        if (BusLane* lane = OpenLane(*peer)) {
            lanes_.insert(server, lane);
        }
        return *peer;
    }
    return connection_;
}

// The entry is a QPointer, so a lane already deleted reads as null; one that has closed but is
// still in the table is refused by the second test.
BusLane* HostBusExports::LaneTo(const QString& server) const {
    BusLane* lane = lanes_.value(server);
    return lane && lane->IsConnected() ? lane : nullptr;
}

void HostBusExports::DropLane(const QString& server) {
    // take() removes the entry before the lane closes, so nothing that runs during Close can look
    // it up again.
    if (BusLane* lane = lanes_.take(server)) {
        lane->Close();
        lane->deleteLater();  // it may be serving a call
    }
}

// Asks for the lane's address over the direct connection, connects, and then shows the ticket as
// the first call on the lane. Any failure on the way gives null.
BusLane* HostBusExports::OpenLane(const QDBusConnection& peer) {
    // The service name is empty because a peer connection has no bus names; the only receiver is
    // the far end.
    const std::optional<Door> door =
        Opened(TervanePeerInterface(QString(), kPeerPath, peer).OpenLane());
    if (!door) {
        return nullptr;  // a server without lanes: the direct connection carries every call
    }
    const auto& [address, ticket] = *door;
    QString error;
    std::unique_ptr<BusLane> lane = BusLane::Connect(address, &error);
    if (!lane) {
        return nullptr;
    }
    // The parent keeps the lane alive once release() gives up the unique_ptr. On the early return
    // below, the unique_ptr still deletes it and Qt detaches it from the parent.
    lane->setParent(this);
    // The server function is set before Meet is invoked, because Invoke serves arriving calls
    // while it waits.
    lane->Serve([this](const BusLane::Call& call) { return ServeLane(call); });
    try {
        lane->Invoke(BusLane::MakeCall(BusLane::Member::Meet, kPeerPath,
                                       QStringLiteral("Tervane.Peer"), {ticket}),
                     kPeerPath);
    } catch (const HostError&) {
        lane->Close();
        return nullptr;
    }
    return lane.release();
}

// Answers a call that came over a lane, using the call's path as the object name to find the
// context. Errors are thrown, and the lane turns them into the answer.
QVariantList HostBusExports::ServeLane(const BusLane::Call& call) {
    auto* object = findChild<HostContextBusObject*>(call.path, Qt::FindDirectChildrenOnly);
    if (!object) {
        throw QDBusError(QDBusError::UnknownObject,
                         QStringLiteral("No such object: %1").arg(call.path));
    }
    const QVariantList& a = call.arguments;
    // MemberOf compares argument types as well as the name, so past this test a[0], a[1] and a[2]
    // exist as a string and two booleans. Other lane members, such as CommandComplete, are refused
    // too, since they do not go towards the host.
    if (BusLane::MemberOf(call) != BusLane::Member::CommandPost) {
        throw QDBusError(QDBusError::UnknownMethod,
                         QStringLiteral("A lane carries no %1 to %2").arg(call.member, call.path));
    }
    return {object->PostFromLane(a[0].toString(), a[1].toBool(), a[2].toBool())};
}

// Gets address and ticket over the bus, connects to the address, puts the exports on the new
// connection, and only then shows the ticket there. The caller stores the connection; here it is
// only returned.
std::optional<QDBusConnection> HostBusExports::Meet(const QString& server) {
    const std::optional<Door> door =
        Opened(TervanePeerInterface(server, kPeerPath, connection_).Open());
    if (!door) {
        return std::nullopt;  // a server without direct connections: the bus serves
    }
    const auto& [address, ticket] = *door;
    // A name of its own in this process, whichever exports and server it joins.
    static std::atomic<quint64> directs{0};
    // The counter is raised before use, so the first name is tervane-direct-1. Qt finds
    // connections by name, so reusing one would return the existing connection instead of opening
    // another.
    const QString name = QStringLiteral("tervane-direct-%1").arg(++directs);
    QDBusConnection peer = QDBusConnection::connectToPeer(address, name);
    if (peer.isConnected()) {
        // The server may call back as soon as it has met us.
        peer.registerObject(FactoryPath(kCommonDataProgId), this, QDBusConnection::ExportAdaptors);
        // Contexts exported before this connection existed are added under the path kept in their
        // object name; Export handles the later ones.
        for (HostContextBusObject* object :
             findChildren<HostContextBusObject*>(Qt::FindDirectChildrenOnly)) {
            peer.registerObject(object->objectName(), object, QDBusConnection::ExportAdaptors);
        }
        try {
            Await(TervanePeerInterface(QString(), kPeerPath, peer).Meet(ticket), kPeerPath);
            return peer;
        } catch (const HostError&) {
        }
    }
    // Reached both when the connection did not come up and when the server refused the ticket. Qt
    // keeps the name registered until it is dropped here.
    QDBusConnection::disconnectFromPeer(name);
    return std::nullopt;
}

// Makes one common-data object per call and returns its path. Without a factory function, or when
// that yields null, a bus caller gets an error reply and a local caller just the path "/".
QDBusObjectPath HostBusExports::CreateInstance() {
    std::shared_ptr<ICommonData> data = commonData_ ? commonData_() : nullptr;
    if (!data) {
        if (calledFromDBus()) {
            ReplyWithError(
                *this, HostError{kErrCannotCreateObject, kCommonDataProgId,
                                 QStringLiteral("Cannot create object %1").arg(kCommonDataProgId)});
        }
        return QDBusObjectPath(QStringLiteral("/"));
    }
    const QString path =
        FactoryPath(kCommonDataProgId) + QLatin1Char('/') + QString::number(next_++);
    // The object lives where it was asked for.
    QDBusConnection where = calledFromDBus() ? connection() : connection_;
    // The object remembers the connection it is registered on, because its Release must unregister
    // it from that same one.
    auto* object = new CommonDataBusObject(std::move(data), where, path, this);
    where.registerObject(path, object, QDBusConnection::ExportAdaptors);
    return QDBusObjectPath(path);
}

}  // namespace tervane

namespace tervane {

// The order matters: the agent is created through the class name, then the owner of that name is
// looked up, and DirectTo comes before LaneTo because it is what opens the lane.
std::unique_ptr<RemoteAgent> RemoteAgent::Create(const QDBusConnection& connection,
                                                 const AgentClass& agentClass,
                                                 HostBusExports* direct) {
    const BusClass& busClass = BusClassOf(agentClass);
    TervaneClassFactoryInterface factory(agentClass.progId, FactoryPath(agentClass.progId),
                                         connection);
    const QDBusObjectPath path = AwaitValue(factory.CreateInstance(), agentClass.progId);
    // The agent lives on the connection that owns the name now; calls go there directly, so
    // that a server started anew later is never asked about an agent it does not have.
    const QString server = connection.interface()->serviceOwner(agentClass.progId).value();
    // An empty owner means the server vanished between creating the agent and this lookup, so
    // there is nothing left to address.
    if (server.isEmpty()) {
        throw HostError{kErrCannotCreateObject, agentClass.progId,
                        QStringLiteral("The server of %1 left the bus").arg(agentClass.progId)};
    }
    const QDBusConnection calls = direct ? direct->DirectTo(server) : connection;
    // A direct connection has no names: the server is at its other end.
    const QString service = calls.name() == connection.name() ? server : QString();
    // The bus connection is passed along even when calls go direct, since only the bus can report
    // that the server's name has disappeared.
    return std::unique_ptr<RemoteAgent>(
        new RemoteAgent(busClass.makeCalls(service, path.path(), calls), server, connection,
                        direct ? direct->LaneTo(server) : nullptr));
}

RemoteAgent::RemoteAgent(std::unique_ptr<Calls> calls, const QString& serverName,
                         const QDBusConnection& connection, BusLane* lane)
    : calls_(std::move(calls)),
      lane_(lane),
      serverName_(serverName),
      serverWatch_(serverName, connection, QDBusServiceWatcher::WatchForUnregistration) {
    connect(&serverWatch_, &QDBusServiceWatcher::serviceUnregistered, this,
            &RemoteAgent::serverGone);
    // Gone before the watch began: no signal would come.
    if (!connection.interface()->isServiceRegistered(serverName).value()) {
        // The zero timer delivers the signal from the event loop, after the constructor has
        // returned, so the creator has a chance to connect to it. With this object as context,
        // nothing is emitted if it is destroyed first.
        QTimer::singleShot(0, this, &RemoteAgent::serverGone);
    }
}

// Does nothing further if the agent was already released or abandoned, as both set released_.
RemoteAgent::~RemoteAgent() {
    Release();
}

QString RemoteAgent::Path() const {
    return calls_->Proxy().path();
}

int16_t RemoteAgent::Initialize(const QString& hostName, const QString& contextPath,
                                const QString& commandLine) {
    // The context path is sent as a D-Bus object path rather than a plain string; it should be one
    // that Export returned.
    return AwaitValue(calls_->Initialize(hostName, QDBusObjectPath(contextPath), commandLine),
                      Path());
}

void RemoteAgent::Terminate() {
    Await(calls_->Terminate(), Path());
}

void RemoteAgent::CommandComplete(int32_t commandId) {
    // The lane is tested on every call, so completions move to the D-Bus connection once it has
    // closed. If it fails during Invoke, the error goes to the caller and the completion is not
    // sent a second time by the other route.
    if (lane_ && lane_->IsConnected()) {
        lane_->Invoke(BusLane::MakeCall(BusLane::Member::CommandComplete, Path(),
                                        calls_->Proxy().interface(), {commandId}),
                      Path());
        return;
    }
    Await(calls_->CommandComplete(commandId), Path());
}

void RemoteAgent::InternalTerminate() {
    Await(calls_->InternalTerminate(), Path());
}

void RemoteAgent::InternalCancelCommand() {
    Await(calls_->InternalCancelCommand(), Path());
}

void RemoteAgent::Release() {
    // The flag is set before the call goes out, so a second Release, or the destructor after it,
    // sends nothing.
    if (!std::exchange(released_, true)) {
        QDBusAbstractInterface& proxy = calls_->Proxy();
        TervaneUnknownInterface(proxy.service(), proxy.path(), proxy.connection()).Release();
    }
}

void PassDisplayToActivation(const QDBusConnection& connection) {
    QMap<QString, QString> display;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"}) {
        // Unset and empty variables are left out, so they do not overwrite what the bus already
        // holds with an empty value.
        if (!qEnvironmentVariableIsEmpty(name)) {
            display.insert(QLatin1String(name), qEnvironmentVariable(name));
        }
    }
    if (display.isEmpty()) {
        return;
    }
    // Qt can only marshal the map once its type is registered with the D-Bus type system, so this
    // must come before the message is sent.
    qDBusRegisterMetaType<QMap<QString, QString>>();  // a{ss}
    QDBusMessage update = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
    update << QVariant::fromValue(display);
    // A bus that refuses (a system bus, a bus of another user) keeps its own environment; the
    // server then says that it has no display when asked for a window.
    connection.call(update, QDBus::Block, 5000);
}

// Reports success in two cases without starting anything: the name is owned, or the bus can
// activate it. In the second no server may be running yet; the first call to the name starts it.
bool EnsureAgentServer(const QDBusConnection& connection, const QString& progId,
                       const QString& serverProgram, std::chrono::milliseconds wait,
                       QString* error) {
    QDBusConnectionInterface* bus = connection.interface();
    if (!bus) {
        *error = QStringLiteral("no session bus: %1").arg(connection.lastError().message());
        return false;
    }
    // Done before the checks, because an activatable server takes its environment from the bus
    // when a later call starts it.
    PassDisplayToActivation(connection);
    if (bus->isServiceRegistered(progId).value() ||
        bus->activatableServiceNames().value().contains(progId)) {
        return true;
    }
    if (!QFileInfo(serverProgram).isExecutable()) {
        *error = QStringLiteral(
                     "%1 is not on the bus, cannot be activated, and there is no "
                     "server program %2")
                     .arg(progId, serverProgram);
        return false;
    }
    // The watch is set up before the program starts, so that a quick registration is not missed.
    QDBusServiceWatcher watch(progId, connection, QDBusServiceWatcher::WatchForRegistration);
    QEventLoop loop;
    QObject::connect(&watch, &QDBusServiceWatcher::serviceRegistered, &loop, &QEventLoop::quit);
    // The time limit starts before the launch, so it covers the start of the program as well as
    // its registration.
    QTimer::singleShot(wait, &loop, &QEventLoop::quit);
    QProcess server;
    server.setProgram(serverProgram);
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Started detached, the server is not tied to this QProcess and keeps running after the
    // function returns.
    if (!server.startDetached()) {
        *error = QStringLiteral("cannot start %1").arg(serverProgram);
        return false;
    }
    // Registered between the first look and the watch: no signal would come.
    if (!bus->isServiceRegistered(progId).value()) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // The loop ends on either the registration or the timer, so the name is looked up once more to
    // tell which it was. A name taken just at the limit still counts.
    if (!bus->isServiceRegistered(progId).value()) {
        *error = QStringLiteral("%1 did not take the name %2 in time").arg(serverProgram, progId);
        return false;
    }
    return true;
}

}  // namespace tervane
