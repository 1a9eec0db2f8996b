/*
 * Turns an agent's use of host objects into calls on generated D-Bus proxies. Each call's pending
 * reply goes to Await or AwaitValue, which serves incoming calls during the wait and throws a
 * HostError on failure, so these objects can be re-entered while a call is out. CommandPost
 * prefers the lane when one is connected. CreateHostObject asks the host's factory for an object
 * path and wraps it in a BusCommonData, whose destructor releases the object on the host.
 */
#include "BusHostObjects.h"

#include <QDBusVariant>

#include "BusCall.h"
#include "classfactoryproxy.h"
#include "unknownproxy.h"

namespace tervane {
namespace {

const QString kContextSource = QStringLiteral("HostContext");

}  // namespace

// A direct connection has no bus names, so the proxy gets an empty service there, while hostName_
// keeps the name for HostName().
BusHostContext::BusHostContext(const QDBusConnection& connection, const QString& hostName,
                               const QString& path, bool direct)
    : hostName_(hostName), proxy_(direct ? QString() : hostName, path, connection) {}

int32_t BusHostContext::Language() {
    return AwaitValue(proxy_.Language(), kContextSource);
}

QVariant BusHostContext::CommonDataProcess() {
    // The reply holds a QDBusVariant: variant() takes off that wrapper, and FromBus unwraps what
    // is nested inside.
    return FromBus(AwaitValue(proxy_.CommonDataProcess(), kContextSource).variant());
}

QVariant BusHostContext::CommonDataHandle() {
    return FromBus(AwaitValue(proxy_.CommonDataHandle(), kContextSource).variant());
}

int32_t BusHostContext::CommandPost(const QString& command, bool flag1, bool flag2) {
    // lane_ is a QPointer, so it reads as null once the lane has been destroyed, and the post goes
    // over the connection instead.
    if (lane_ && lane_->IsConnected()) {
        const QVariantList answer =
            lane_->Invoke(BusLane::MakeCall(BusLane::Member::CommandPost, Path(),
                                            proxy_.interface(), {command, flag1, flag2}),
                          kContextSource);
        // A lane's answer is an untyped list, so its shape is checked here: exactly one Int.
        // Anything else is thrown through FromBusError, so the caller sees a HostError as it would
        // from the proxy.
        if (answer.size() != 1 || answer.front().typeId() != QMetaType::Int) {
            throw FromBusError(QDBusError(QDBusError::InvalidSignature,
                                          QStringLiteral("CommandPost answered no command id")),
                               kContextSource);
        }
        return answer.front().toInt();
    }
    return AwaitValue(proxy_.CommandPost(command, flag1, flag2), kContextSource);
}

void BusHostContext::CommandAbort(int32_t& commandId) {
    Await(proxy_.CommandAbort(commandId), kContextSource);
}

void BusHostContext::AgentComplete(bool flag) {
    Await(proxy_.AgentComplete(flag), kContextSource);
}

void BusHostContext::InstructionAccumulator(const QVariantList& instruction) {
    Await(proxy_.InstructionAccumulator(instruction), kContextSource);
}

QString BusHostContext::MachineKey() {
    return AwaitValue(proxy_.MachineKey(), kContextSource);
}

QString BusHostContext::UserKey() {
    return AwaitValue(proxy_.UserKey(), kContextSource);
}

QString BusHostContext::WorkingDirectory() {
    try {
        return AwaitValue(proxy_.WorkingDirectory(), kContextSource);
    } catch (const HostError& e) {
        // A host without this member counts as having no working directory; other failures go on
        // to the caller.
        if (e.number == kErrMemberNotSupported) {
            return QString();
        }
        throw;
    }
}

// Returns 0 when the host has no Message. The first such answer clears messages_, so later calls
// return 0 without a round trip. Other errors leave the flag set and are thrown.
int32_t BusHostContext::Message(const QString& text, int32_t style, const QString& title) {
    if (!messages_) {
        return 0;
    }
    try {
        return AwaitValue(proxy_.Message(text, style, title), kContextSource);
    } catch (const HostError& e) {
        if (e.number == kErrMemberNotSupported) {
            messages_ = false;  // not asked again
            return 0;
        }
        throw;
    }
}

void BusHostContext::Note(const QString& text) {
    if (!notes_) {
        return;
    }
    try {
        Await(proxy_.Note(text), kContextSource);
    } catch (const HostError& e) {
        if (e.number != kErrMemberNotSupported) {
            throw;
        }
        notes_ = false;  // not asked again
    }
}

BusCommonData::BusCommonData(const QDBusConnection& connection, const QString& hostName,
                             const QString& path)
    : hostName_(hostName), proxy_(hostName, path, connection) {}

BusCommonData::~BusCommonData() {
    // Not waited for: a destructor must not serve other calls.
    TervaneUnknownInterface(hostName_, proxy_.path(), proxy_.connection()).Release();
}

// Each value is wrapped in a QDBusVariant so that it is sent as a D-Bus variant, whatever type it
// holds.
bool BusCommonData::Initialize(const QVariant& process, const QVariant& handle) {
    return AwaitValue(proxy_.Initialize(QDBusVariant(process), QDBusVariant(handle)),
                      kCommonDataProgId);
}

bool BusCommonData::Inches() {
    return AwaitValue(proxy_.Inches(), kCommonDataProgId);
}

double BusCommonData::s7() {
    return AwaitValue(proxy_.s7(), kCommonDataProgId);
}

std::shared_ptr<ICommonData> CreateHostObject(const QDBusConnection& connection,
                                              const QString& hostName, const QString& progId) {
    TervaneClassFactoryInterface factory(hostName, FactoryPath(progId), connection);
    QDBusObjectPath path;
    try {
        path = AwaitValue(factory.CreateInstance(), progId);
    } catch (const HostError& e) {
        // A missing factory shows as an unsupported member. It is turned into the "cannot create
        // object" error that names the progid; errors of the factory itself pass unchanged.
        if (e.number != kErrMemberNotSupported) {
            throw;
        }
        throw HostError{
            kErrCannotCreateObject, progId,
            QStringLiteral("Cannot create object %1: the host offers none").arg(progId)};
    }
    return std::make_shared<BusCommonData>(connection, hostName, path.path());
}

}  // namespace tervane
