#include "BusCall.h"

#include "WorkGate.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>

namespace tervane {
namespace {

const QString kErrorPrefix = QStringLiteral("Tervane.Error.E");

// Errors a remote automation call reports when the server is unreachable, and when the
// object has no such member.
constexpr int32_t kErrRemoteUnavailable = 462;

}  // namespace

QString FactoryPath(const QString& progId) {
    return QLatin1Char('/') + QString(progId).replace(QLatin1Char('.'), QLatin1Char('/'));
}

QDBusError ToBusError(const HostError& error) {
    return QDBusError(
        QDBusMessage::createError(kErrorPrefix + QString::number(error.number),
                                  error.source + QStringLiteral(": ") + error.description));
}

HostError FromBusError(const QDBusError& error, const QString& source) {
    if (error.name().startsWith(kErrorPrefix)) {
        bool ok = false;
        const int32_t number = error.name().mid(kErrorPrefix.size()).toInt(&ok);
        const QString message = error.message();
        const qsizetype colon = message.indexOf(QStringLiteral(": "));
        if (ok) {
            return colon < 0 ? HostError{number, source, message}
                             : HostError{number, message.left(colon), message.mid(colon + 2)};
        }
    }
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

QVariant FromBus(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        return FromBus(value.value<QDBusVariant>().variant());
    }
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()) {
        return value;
    }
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
