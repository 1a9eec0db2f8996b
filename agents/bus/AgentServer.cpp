#include "AgentServer.h"

#include <QDBusConnectionInterface>

#include "Agent.h"
#include "AgentFactory.h"
#include "BusCall.h"
#include "BusClasses.h"
#include "BusHostObjects.h"
#include "classfactoryadaptor.h"
#include "unknownadaptor.h"

namespace tervane {
namespace {

// An object handed over the bus: its connection's name and its path; "" and "/" for none.
template <typename Object>
QString BusReference(const Object* object, QDBusObjectPath& path) {
    path = QDBusObjectPath(object ? object->Path() : QStringLiteral("/"));
    return object ? object->HostName() : QString();
}

}  // namespace

AgentBusObject::AgentBusObject(Agent* agent, const QDBusConnection& connection,
                               const QString& creator, const QString& path, AgentServer* server)
    : QObject(server),
      agent_(agent),
      connection_(connection),
      creator_(creator),
      path_(path),
      server_(server) {
    BusClassOf(agent->Class()).addAdaptor(this);
    new UnknownAdaptor(this);
    // The common data comes from the host that created the agent.
    agent->CreateObjectsWith([connection, creator](const QString& progId) {
        return CreateHostObject(connection, creator, progId);
    });
}

AgentBusObject::~AgentBusObject() {
    if (!dropped_) {
        connection_.unregisterObject(path_);
        if (agent_) {
            agent_->Release();
        }
    }
}

bool AgentBusObject::FromCreator() {
    if (!calledFromDBus() || message().service() == creator_) {
        return true;
    }
    sendErrorReply(
        QDBusError::AccessDenied,
        QStringLiteral("The agent %1 answers only the connection that created it").arg(path_));
    return false;
}

template <typename Result, typename Body>
Result AgentBusObject::Serve(Body&& body) {
    if (!FromCreator()) {
        return Result{};
    }
    DeferredDelete::Scope scope(deleteGuard_);
    return ServeCall<Result>(*this, [&] {
        if (!agent_ || dropped_) {
            throw HostError{kErrObjectNotSet, QStringLiteral("Tervane"),
                            QStringLiteral("The agent has been released")};
        }
        return body(*agent_);
    });
}

QString AgentBusObject::Context(QDBusObjectPath& obj) {
    return Serve<QString>([&](Agent& agent) {
        return BusReference(dynamic_cast<const BusHostContext*>(agent.Context().get()), obj);
    });
}

QString AgentBusObject::Common(QDBusObjectPath& obj) {
    return Serve<QString>([&](Agent& agent) {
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

short AgentBusObject::Initialize(const QString& hostName, const QDBusObjectPath& obj,
                                 const QString& sCmdLine) {
    return Serve<short>([&](Agent& agent) -> short {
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
        if (!server_->OperatorWindows() && agentClass.NeedsOperator(sCmdLine)) {
            throw HostError{
                kErrCannotCreateObject, agentClass.progId,
                QStringLiteral("tervane-server has no display, so nobody would see the window of "
                               "%1: start it from a desktop session (DISPLAY or WAYLAND_DISPLAY "
                               "set), or let the host pass its display to the bus before it "
                               "activates the server")
                    .arg(agentClass.progId)};
        }
        return agent.Initialize(std::make_shared<BusHostContext>(connection_, host, obj.path()),
                                sCmdLine);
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

void AgentBusObject::Release() {
    if (FromCreator()) {
        Drop();
    }
}

void AgentBusObject::CreatorGone() {
    Drop();
}

void AgentBusObject::Drop() {
    if (dropped_) {
        return;
    }
    dropped_ = true;
    connection_.unregisterObject(path_);
    if (QPointer<Agent> agent = agent_) {
        // The agent ends here rather than in its destructor, where no host call belongs.
        agent->Terminate();
        if (agent) {
            agent->Release();
        }
    }
    deleteGuard_.Request();
}

ClassFactoryObject::ClassFactoryObject(const AgentClass& agentClass, AgentServer* server)
    : QObject(server), class_(agentClass), server_(server) {
    new ClassFactoryAdaptor(this);
}

QDBusObjectPath ClassFactoryObject::CreateInstance() {
    return server_->Create(class_, calledFromDBus() ? message().service() : QString());
}

AgentServer::AgentServer(const QDBusConnection& connection, QObject* parent)
    : QObject(parent),
      connection_(connection),
      creators_(QString(), connection, QDBusServiceWatcher::WatchForUnregistration) {
    idleTimer_.setSingleShot(true);
    idleTimer_.setInterval(std::chrono::seconds(60));
    connect(&idleTimer_, &QTimer::timeout, this, &AgentServer::idle);
    // A bus that goes away (the end of a session) leaves the server nobody to serve.
    busCheck_.setInterval(std::chrono::seconds(1));
    connect(&busCheck_, &QTimer::timeout, this, [this] {
        if (!connection_.isConnected()) {
            emit idle();
        }
    });
    connect(&creators_, &QDBusServiceWatcher::serviceUnregistered, this, &AgentServer::CreatorGone);
}

AgentServer::~AgentServer() = default;

void AgentServer::SetIdleTime(std::chrono::milliseconds time) {
    idleTimer_.setInterval(time);
    if (idleTimer_.isActive()) {
        idleTimer_.start();
    }
}

bool AgentServer::Start(QString* error) {
    if (!connection_.isConnected()) {
        *error = QStringLiteral("no session bus: %1").arg(connection_.lastError().message());
        return false;
    }
    // The objects first: a caller that started the server by activation calls as soon as the
    // name is there.
    for (const AgentClass& agentClass : AgentClasses()) {
        auto* factory = new ClassFactoryObject(agentClass, this);
        if (!connection_.registerObject(FactoryPath(agentClass.progId), factory,
                                        QDBusConnection::ExportAdaptors)) {
            *error = QStringLiteral("cannot export %1").arg(FactoryPath(agentClass.progId));
            return false;
        }
    }
    for (const AgentClass& agentClass : AgentClasses()) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
            connection_.interface()->registerService(
                agentClass.progId, QDBusConnectionInterface::DontQueueService,
                QDBusConnectionInterface::DontAllowReplacement);
        if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
            *error = reply.isValid() ? QStringLiteral("the name %1 belongs to another program")
                                           .arg(agentClass.progId)
                                     : reply.error().message();
            return false;
        }
    }
    idleTimer_.start();
    busCheck_.start();
    return true;
}

QDBusObjectPath AgentServer::Create(const AgentClass& agentClass, const QString& creator) {
    Agent* agent = CreateAgent(agentClass.progId);
    const QString path =
        FactoryPath(agentClass.progId) + QLatin1Char('/') + QString::number(nextAgent_++);
    auto* object = new AgentBusObject(agent, connection_, creator, path, this);
    connection_.registerObject(path, object, QDBusConnection::ExportAdaptors);
    ++liveAgents_;
    idleTimer_.stop();
    connect(object, &QObject::destroyed, this, &AgentServer::AgentGone);
    if (!creator.isEmpty() && !creators_.watchedServices().contains(creator)) {
        creators_.addWatchedService(creator);
        // Gone before the watch began: no signal would come.
        if (!connection_.interface()->isServiceRegistered(creator).value()) {
            QTimer::singleShot(0, this, [this, creator] { CreatorGone(creator); });
        }
    }
    return QDBusObjectPath(path);
}

void AgentServer::AgentGone() {
    if (--liveAgents_ == 0) {
        idleTimer_.start();
    }
}

void AgentServer::CreatorGone(const QString& creator) {
    creators_.removeWatchedService(creator);
    for (AgentBusObject* object : findChildren<AgentBusObject*>(Qt::FindDirectChildrenOnly)) {
        if (object->Creator() == creator) {
            object->CreatorGone();
        }
    }
}

}  // namespace tervane
