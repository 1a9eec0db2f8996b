/*
 * Ties each agent class of the class table to the D-Bus code generated for it. Expanding the
 * table's macro gives a row per class with two function pointers: one puts the class's adaptor on
 * the server's object, the other makes the proxy a host calls through. BusClassOf finds the row by
 * class name, and a class without one ends in a HostError.
 */
#include "BusClasses.h"

#include <array>

#include "AgentClassTable.h"
#include "AgentServer.h"
#include "agentadaptors.h"
#include "agentproxies.h"

namespace tervane {
namespace {

template <typename Adaptor>
void AddAdaptor(AgentBusObject* object) {
    // Not kept here: the adaptor becomes a QObject child of `object`, which deletes it.
    new Adaptor(object);
}

// The generated proxies share no base that declares these calls, so each is wrapped to fit
// RemoteAgent::Calls. The calls return pending replies at once; waiting is left to the caller.
template <typename ClassProxy>
struct CallsOf : RemoteAgent::Calls {
    CallsOf(const QString& service, const QString& path, const QDBusConnection& connection)
        : proxy(service, path, connection) {}
    QDBusAbstractInterface& Proxy() override { return proxy; }
    QDBusPendingReply<short> Initialize(const QString& hostName, const QDBusObjectPath& obj,
                                        const QString& commandLine) override {
        return proxy.Initialize(hostName, obj, commandLine);
    }
    QDBusPendingReply<> Terminate() override { return proxy.Terminate(); }
    QDBusPendingReply<> CommandComplete(int commandId) override {
        return proxy.CommandComplete(commandId);
    }
    QDBusPendingReply<> InternalTerminate() override { return proxy.InternalTerminate(); }
    QDBusPendingReply<> InternalCancelCommand() override { return proxy.InternalCancelCommand(); }
    ClassProxy proxy;
};

template <typename ClassProxy>
std::unique_ptr<RemoteAgent::Calls> MakeCalls(const QString& service, const QString& path,
                                              const QDBusConnection& connection) {
    return std::make_unique<CallsOf<ClassProxy>>(service, path, connection);
}

template <typename Adaptor, typename ClassProxy>
constexpr BusClass Row(const char* className) {
    return {className, AddAdaptor<Adaptor>, MakeCalls<ClassProxy>};
}

// Each class of the table with the adaptor and proxy generated from its interface.
#define TERVANE_BUS_CLASS_ROW(cls, ...) Row<_##cls##Adaptor, Tervane_##cls##Interface>(#cls),
const std::array kBusClasses = {TERVANE_AGENT_CLASSES(TERVANE_BUS_CLASS_ROW)};
#undef TERVANE_BUS_CLASS_ROW

}  // namespace

// The span views a static array, so callers may keep it and references to its rows.
std::span<const BusClass> BusClasses() {
    return kBusClasses;
}

const BusClass& BusClassOf(const AgentClass& agentClass) {
    for (const BusClass& row : kBusClasses) {
        if (agentClass.className == QLatin1String(row.className)) {
            return row;
        }
    }
    throw HostError{
        kErrCannotCreateObject, agentClass.progId,
        QStringLiteral("The class %1 has no interface on the bus").arg(agentClass.className)};
}

}  // namespace tervane
