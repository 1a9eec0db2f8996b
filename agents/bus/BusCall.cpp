/*
 * Turns calls over the bus into ordinary C++ calls: a pending reply is waited for, an error answer
 * is thrown as a HostError, and a HostError raised while serving goes back as an error answer.
 * ToBusError and FromBusError are two halves of one encoding, the number in the error's name and
 * the source and description in its message, so they have to change together.
 */
#include "BusCall.h"

#include "WorkGate.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>

#include <limits>

namespace tervane {
namespace {

const QString kErrorPrefix = QStringLiteral("Tervane.Error.E");
const QString kMinus = QStringLiteral("Minus");

// Errors a remote automation call reports when the server is unreachable, and when the
// object has no such member.
constexpr int32_t kErrRemoteUnavailable = 462;

}  // namespace

QString FactoryPath(const QString& progId) {
    return QLatin1Char('/') + QString(progId).replace(QLatin1Char('.'), QLatin1Char('/'));
}

// The number is widened to 64 bits before it is negated, because -2147483648 has no positive
// counterpart in 32 bits.
QDBusError ToBusError(const HostError& error) {
    // A name may not hold a '-': a negative number (an HRESULT) is spelt out, since an
    // invalid name is never sent and the caller would wait in vain.
    const QString number = error.number < 0 ? kMinus + QString::number(-qint64(error.number))
                                            : QString::number(error.number);
    return QDBusError(QDBusMessage::createError(
        kErrorPrefix + number, error.source + QStringLiteral(": ") + error.description));
}

HostError FromBusError(const QDBusError& error, const QString& source) {
    if (error.name().startsWith(kErrorPrefix)) {
        bool ok = false;
        QStringView digits = QStringView(error.name()).mid(kErrorPrefix.size());
        const bool negative = digits.startsWith(kMinus);
        // "E438" leaves "438" and reads as 438; "EMinus5" leaves "5" and becomes -5 on the next
        // line.
        const qint64 magnitude = digits.mid(negative ? kMinus.size() : 0).toLongLong(&ok);
        const qint64 wide = negative ? -magnitude : magnitude;
        // The number must fit an int32 before the cast below means anything: "EMinus2147483648"
        // passes, "E2147483648" does not. A name that fails here is treated like one of the bus's
        // own errors further down.
        ok = ok && wide >= std::numeric_limits<int32_t>::min() &&
             wide <= std::numeric_limits<int32_t>::max();
        const auto number = int32_t(wide);
        const QString message = error.message();
        // The first ": " ends the source, so a description may hold more of them but a source may
        // not.
        const qsizetype colon = message.indexOf(QStringLiteral(": "));
        if (ok) {
            return colon < 0 ? HostError{number, source, message}
                             : HostError{number, message.left(colon), message.mid(colon + 2)};
        }
    }
    // The four "unknown" kinds share one number, which callers test for to treat a member as
    // optional.
    switch (error.type()) {
        case QDBusError::UnknownMethod:
        case QDBusError::UnknownObject:
        case QDBusError::UnknownInterface:
        case QDBusError::UnknownProperty:
            return HostError{kErrMemberNotSupported, source,
                             QStringLiteral("Object doesn't support this property or method: %1")
                                 .arg(error.message())};
        default:
            return HostError{kErrRemoteUnavailable, source,
                             QStringLiteral("The remote object is unavailable: %1 (%2)")
                                 .arg(error.message(), error.name())};
    }
}

void ReplyWithError(const QDBusContext& context, const HostError& error) {
    const QDBusError busError = ToBusError(error);
    context.sendErrorReply(busError.name(), busError.message());
}

void Await(const QDBusPendingCall& call, const QString& source) {
    if (!call.isFinished()) {
        const WorkGate::Hold waiting(CallGate());
        QDBusPendingCallWatcher watcher(call);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        if (!watcher.isFinished()) {
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
    }
    if (call.isError()) {
        throw FromBusError(call.error(), source);
    }
}

// Works inwards by recursion: a variant holding an array of the variants 1 and "a" becomes the
// list {1, "a"}. A structure or a map comes back unchanged, still a QDBusArgument.
QVariant FromBus(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        return FromBus(value.value<QDBusVariant>().variant());
    }
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()) {
        return value;
    }
    // The const matters: endArray has a writing overload too, and a non-const argument would
    // select that one.
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::ArrayType) {
        return value;
    }
    QVariantList items;
    argument.beginArray();
    while (!argument.atEnd()) {
        items.append(FromBus(argument.asVariant()));
    }
    argument.endArray();
    return items;
}

}  // namespace tervane
