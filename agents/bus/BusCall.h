// Calls over the session bus as the agents and the host make them. A caller waits for its
// answer while it serves the calls that arrive meanwhile (the callee calling back, as an
// automation call allows), and a failure arrives as the HostError the callee raised.
#pragma once

#include <QDBusContext>
#include <QDBusError>
#include <QDBusPendingReply>
#include <QString>
#include <QVariant>

#include "HostInterfaces.h"

namespace tervane {

// Where a server's door to direct connections lives (interface Tervane.Peer).
inline const QString kPeerPath = QStringLiteral("/Tervane/Peer");

// Where a progid's factory object lives: "Tervane.OutputTo" -> "/Tervane/OutputTo".
QString FactoryPath(const QString& progId);

// A HostError as a D-Bus error: the name "Tervane.Error.E<number>" ("EMinus<n>" for -n), the
// message
// "<source>: <description>".
QDBusError ToBusError(const HostError& error);
// The HostError that a D-Bus error carries. A bus failure of its own (no such name, no
// answer, no such member) becomes error 462 or 438 with the bus's message, `source` naming
// what was called.
HostError FromBusError(const QDBusError& error, const QString& source);
// Answers the call being served with `error`.
void ReplyWithError(const QDBusContext& context, const HostError& error);

// Serves a call: the result of `body`, or, when it throws a HostError, that error as the
// answer of a call from the bus (and an empty result).
template <typename Result, typename Body>
Result ServeCall(const QDBusContext& context, Body&& body) {
    try {
        return body();
    } catch (const HostError& e) {
        if (context.calledFromDBus()) {
            ReplyWithError(context, e);
        }
        return Result{};
    }
}

// Waits for `call` in a nested loop that serves bus calls and timers but no operator input.
// Throws the callee's HostError when the answer is an error.
void Await(const QDBusPendingCall& call, const QString& source);

template <typename... Types>
auto AwaitValue(QDBusPendingReply<Types...> reply, const QString& source) {
    Await(reply, source);
    return reply.template argumentAt<0>();
}

// A value received in a variant, as the agents use it: nested variants unwrapped and arrays
// turned into lists.
QVariant FromBus(const QVariant& value);

}  // namespace tervane
