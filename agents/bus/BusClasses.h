// What the bus needs of each agent class: the adaptor of the class's own interface
// ("Tervane._OutputTo") on the server's agent object, and the proxy through which a host calls
// that interface. One row a class of the class table; a class without its row is an error,
// never another class's interface.
#pragma once

#include <QDBusAbstractInterface>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QString>

#include <memory>
#include <span>

#include "AgentClasses.h"
#include "HostBus.h"

namespace tervane {

class AgentBusObject;

// The members a host calls, whatever the agent's class: the generated proxy of each class's
// interface behind one face.
struct RemoteAgent::Calls {
    virtual ~Calls() = default;
    virtual QDBusAbstractInterface& Proxy() = 0;
    virtual QDBusPendingReply<short> Initialize(const QString& hostName, const QDBusObjectPath& obj,
                                                const QString& commandLine) = 0;
    virtual QDBusPendingReply<> Terminate() = 0;
    virtual QDBusPendingReply<> CommandComplete(int commandId) = 0;
    virtual QDBusPendingReply<> InternalTerminate() = 0;
    virtual QDBusPendingReply<> InternalCancelCommand() = 0;
};

struct BusClass {
    const char* className;  // as the class table names it: "OutputTo"
    void (*addAdaptor)(AgentBusObject* object);
    std::unique_ptr<RemoteAgent::Calls> (*makeCalls)(const QString& service, const QString& path,
                                                     const QDBusConnection& connection);
};

std::span<const BusClass> BusClasses();
// The row of `agentClass`. Throws HostError for a class the bus does not carry.
const BusClass& BusClassOf(const AgentClass& agentClass);

}  // namespace tervane
