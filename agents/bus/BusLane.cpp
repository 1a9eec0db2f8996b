/*
 * Carries calls between two processes over a private libdbus connection driven by Qt's event loop.
 * libdbus's watches and timeouts become socket notifiers and timers; when one fires, Pump
 * dispatches what was read, LaneFilter queues the method calls in incoming_, and Answer passes
 * each to the lane's server and sends the result. Invoke goes the other way: it sends a call and
 * runs the loop until the reply is there, serving incoming calls meanwhile. A served call may
 * therefore re-enter the lane or destroy it, which is why QPointers and extra references are held.
 * LaneListener accepts connections and hands each over as a lane.
 */
#include "BusLane.h"

#include <dbus/dbus.h>

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "BusCall.h"
#include "HostInterfaces.h"
#include "WorkGate.h"

namespace tervane {
namespace {

// libdbus's watches and timeouts as socket notifiers and timers of the message loop. After a
// watch or timeout has been handled, `after` runs (the lane reads and serves what came).
//
// Both are let go of in one way. libdbus may let go of one from inside its own handler, or of
// a handler that a nested loop interrupted: such a hook is switched off at once (its socket may
// be closed already) and deleted from the loop. Any other is deleted at once: every call comes
// with a timeout of its own, and a deletion from the loop would wake it for each call.
std::vector<QObject*> handling;  // the hooks whose handlers run, innermost last

// Runs `handle` as the handler of `hook`.
template <typename Handle>
void Handling(QObject* hook, Handle&& handle) {
    // Handlers nest strictly: a nested loop returns before the handler that ran it goes on, so the
    // entry to pop is the last one.
    handling.push_back(hook);
    handle();
    handling.pop_back();
}

void Release(QObject* hook) {
    if (auto* notifier = qobject_cast<QSocketNotifier*>(hook)) {
        notifier->setEnabled(false);
    } else if (auto* timer = qobject_cast<QTimer*>(hook)) {
        timer->stop();
    }
    if (std::find(handling.begin(), handling.end(), hook) != handling.end()) {
        // Blocked as well as switched off, so that the hook cannot signal between now and its
        // deletion by the loop.
        hook->blockSignals(true);
        hook->deleteLater();
    } else {
        delete hook;
    }
}

// Lets a unique_ptr give up its notifier through Release rather than by a plain delete, which
// could destroy one whose handler is still running.
struct Released {
    void operator()(QObject* hook) const { Release(hook); }
};

// A libdbus watch may ask for reading and writing at once, but a QSocketNotifier reports one kind,
// so a watch has up to two.
struct Watch {
    std::unique_ptr<QSocketNotifier, Released> read;
    std::unique_ptr<QSocketNotifier, Released> write;
};

// What the hooks of one connection or server share. `owner` is the context object of the signal
// connections, so they end with it. A lane uses `before` and `after` to mark and run its pump; a
// listener leaves both empty.
struct LoopHooks {
    QObject* owner;
    std::function<void()> before;
    std::function<void()> after;

    // Handles a watch or a timeout of `hook` between the two.
    template <typename Handle>
    void Around(QObject* hook, Handle&& handle) const {
        if (before) {
            before();
        }
        Handling(hook, std::forward<Handle>(handle));
        if (after) {
            after();
        }
    }
};

// Copies libdbus's enabled state to the notifiers. libdbus turns its write watch on just while it
// has output waiting; a write notifier left on would wake the loop continually, as a socket is
// nearly always writable. A watch without data has no notifiers to set.
void SyncWatch(DBusWatch* watch) {
    auto* w = static_cast<Watch*>(dbus_watch_get_data(watch));
    if (!w) {
        return;
    }
    const bool enabled = dbus_watch_get_enabled(watch);
    if (w->read) {
        w->read->setEnabled(enabled);
    }
    if (w->write) {
        w->write->setEnabled(enabled);
    }
}

dbus_bool_t AddWatch(DBusWatch* watch, void* data) {
    auto* hooks = static_cast<LoopHooks*>(data);
    auto* w = new Watch;
    const int fd = dbus_watch_get_unix_fd(watch);
    const unsigned flags = dbus_watch_get_flags(watch);
    auto notifier = [&](QSocketNotifier::Type type, unsigned flag) {
        std::unique_ptr<QSocketNotifier, Released> n(new QSocketNotifier(fd, type));
        // Each notifier passes its own flag, so libdbus is told of the one condition that was
        // seen.
        QObject::connect(n.get(), &QSocketNotifier::activated, hooks->owner,
                         [watch, flag, hooks, self = n.get()] {
                             hooks->Around(self, [&] { dbus_watch_handle(watch, flag); });
                         });
        return n;
    };
    if (flags & DBUS_WATCH_READABLE) {
        w->read = notifier(QSocketNotifier::Read, DBUS_WATCH_READABLE);
    }
    if (flags & DBUS_WATCH_WRITABLE) {
        w->write = notifier(QSocketNotifier::Write, DBUS_WATCH_WRITABLE);
    }
    // libdbus runs this deleter when the data is replaced, so RemoveWatch frees the Watch and its
    // notifiers just by setting null.
    dbus_watch_set_data(watch, w, [](void* p) { delete static_cast<Watch*>(p); });
    // A new QSocketNotifier starts enabled, though libdbus may add a watch that is disabled.
    SyncWatch(watch);
    return true;
}

void RemoveWatch(DBusWatch* watch, void*) {
    dbus_watch_set_data(watch, nullptr, nullptr);
}

void ToggleWatch(DBusWatch* watch, void*) {
    SyncWatch(watch);
}

dbus_bool_t AddTimeout(DBusTimeout* timeout, void* data) {
    auto* hooks = static_cast<LoopHooks*>(data);
    auto* timer = new QTimer;
    // libdbus expects a timeout to fire again at each interval until it is disabled or removed.
    timer->setSingleShot(false);
    QObject::connect(timer, &QTimer::timeout, hooks->owner, [timer, timeout, hooks] {
        hooks->Around(timer, [&] { dbus_timeout_handle(timeout); });
    });
    if (dbus_timeout_get_enabled(timeout)) {
        timer->start(dbus_timeout_get_interval(timeout));
    }
    // As with watches, replacing the data is what releases the timer; RemoveTimeout relies on
    // this.
    dbus_timeout_set_data(timeout, timer, [](void* p) { Release(static_cast<QTimer*>(p)); });
    return true;
}

void RemoveTimeout(DBusTimeout* timeout, void*) {
    dbus_timeout_set_data(timeout, nullptr, nullptr);
}

void ToggleTimeout(DBusTimeout* timeout, void*) {
    if (auto* timer = static_cast<QTimer*>(dbus_timeout_get_data(timeout))) {
        if (dbus_timeout_get_enabled(timeout)) {
            // The interval is read afresh because libdbus may change it along with the enabled
            // state.
            timer->start(dbus_timeout_get_interval(timeout));
        } else {
            timer->stop();
        }
    }
}

// What each member of a lane is called and takes.
struct MemberRow {
    // `count` says how many entries of `arguments` are in use; the others stay zero. Meet uses 1
    // of the 3, CommandPost all 3. MakeCall reads the names from here and MemberOf checks incoming
    // calls against the rows, so both ends must agree on them.
    BusLane::Member member;
    const char* name;
    int count;
    QMetaType::Type arguments[3];
};
constexpr MemberRow kMembers[] = {
    {BusLane::Member::Meet, "Meet", 1, {QMetaType::QString}},
    {BusLane::Member::CommandComplete, "CommandComplete", 1, {QMetaType::Int}},
    {BusLane::Member::CommandPost,
     "CommandPost",
     3,
     {QMetaType::QString, QMetaType::Bool, QMetaType::Bool}},
};

// An error answer's name and message as Qt gives them, so that FromBusError reads both alike.
QDBusError ErrorOf(DBusMessage* reply) {
    // Stays null when the error's first argument is not a string; the message is then empty. The
    // text belongs to `reply` and is copied into a QString before the caller lets the reply go.
    const char* text = nullptr;
    dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
    return QDBusError(
        QDBusMessage::createError(QString::fromUtf8(dbus_message_get_error_name(reply)),
                                  QString::fromUtf8(text ? text : "")));
}

QDBusError Unmarshallable(const QString& what) {
    return QDBusError(
        QDBusError::InvalidArgs,
        QStringLiteral("A lane carries booleans, integers and strings, not %1").arg(what));
}

// False for a type a lane does not carry.
bool Append(DBusMessage* message, const QVariantList& arguments) {
    // The variant's exact type decides the wire type, with no conversion: a double or a 64-bit
    // integer is refused. On false the message may already hold the earlier arguments, so the
    // caller must discard it.
    DBusMessageIter it;
    dbus_message_iter_init_append(message, &it);
    for (const QVariant& value : arguments) {
        bool ok = false;
        switch (value.typeId()) {
            case QMetaType::Bool: {
                // libdbus reads a boolean through a pointer to its own 32-bit type, so the address
                // of a C++ bool would not do.
                const dbus_bool_t b = value.toBool();
                ok = dbus_message_iter_append_basic(&it, DBUS_TYPE_BOOLEAN, &b);
                break;
            }
            case QMetaType::Short: {
                const dbus_int16_t n = value.value<short>();
                ok = dbus_message_iter_append_basic(&it, DBUS_TYPE_INT16, &n);
                break;
            }
            case QMetaType::Int: {
                const dbus_int32_t n = value.toInt();
                ok = dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &n);
                break;
            }
            case QMetaType::QString: {
                // As on the bus: a string cannot hold a NUL, and ends at the first.
                const QByteArray utf8 = value.toString().toUtf8();
                const char* text = utf8.constData();
                ok = dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &text);
                break;
            }
            default:
                break;
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

// False for a type a lane does not carry.
bool Read(DBusMessage* message, QVariantList& arguments) {
    // The counterpart of Append. An object path is also accepted and becomes a plain QString, so
    // its D-Bus type is lost. On false, `arguments` keeps what was read before the unsupported
    // value.
    DBusMessageIter it;
    if (!dbus_message_iter_init(message, &it)) {
        return true;  // no arguments
    }
    do {
        switch (dbus_message_iter_get_arg_type(&it)) {
            case DBUS_TYPE_BOOLEAN: {
                dbus_bool_t b = false;
                dbus_message_iter_get_basic(&it, &b);
                // Converted to bool so that the variant's type is Bool; dbus_bool_t is an integer
                // type, and MemberOf compares exact types.
                arguments.append(bool(b));
                break;
            }
            case DBUS_TYPE_INT16: {
                dbus_int16_t n = 0;
                dbus_message_iter_get_basic(&it, &n);
                // Kept as a short, so that a 16-bit result stays distinct from an Int.
                arguments.append(QVariant::fromValue<short>(n));
                break;
            }
            case DBUS_TYPE_INT32: {
                dbus_int32_t n = 0;
                dbus_message_iter_get_basic(&it, &n);
                arguments.append(int(n));
                break;
            }
            case DBUS_TYPE_STRING:
            case DBUS_TYPE_OBJECT_PATH: {
                const char* text = nullptr;
                dbus_message_iter_get_basic(&it, &text);
                arguments.append(QString::fromUtf8(text));
                break;
            }
            default:
                return false;
        }
    } while (dbus_message_iter_next(&it));
    return true;
}

void Integrate(DBusConnection* connection, QObject* owner, std::function<void()> before,
               std::function<void()> after) {
    // Must be filled in before it is registered: libdbus adds the watches that already exist
    // during the call below, and AddWatch reads the hooks. The timeouts' registration frees them,
    // so Close resets the watches first and the timeouts after.
    auto* hooks = new LoopHooks{owner, std::move(before), std::move(after)};
    auto free = [](void* p) { delete static_cast<LoopHooks*>(p); };
    // Both share the hooks; the timeouts' copy is freed with them.
    dbus_connection_set_watch_functions(connection, AddWatch, RemoveWatch, ToggleWatch, hooks,
                                        nullptr);
    dbus_connection_set_timeout_functions(connection, AddTimeout, RemoveTimeout, ToggleTimeout,
                                          hooks, free);
}

}  // namespace

struct LaneFilter {
    static DBusHandlerResult Run(DBusConnection*, DBusMessage* message, void* data) {
        // Calls are kept to be served after dispatch; the far end's going is noted.
        auto* lane = static_cast<BusLane*>(data);
        if (dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_CALL) {
            // This reference keeps the message alive in the queue. Pump drops it once the call is
            // answered, or the destructor does if the call was never served.
            lane->incoming_.push_back(dbus_message_ref(message));
            // Marked as handled, since libdbus would otherwise answer an unhandled call itself
            // with an unknown-method error.
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        // libdbus makes this signal itself when the connection drops. Only the flag is set here;
        // Pump emits closed() after dispatch.
        if (dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL, "Disconnected")) {
            lane->gone_ = true;
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
};

// Takes over the caller's reference to `connection`; the destructor gives it up.
BusLane::BusLane(DBusConnection* connection) : connection_(connection) {
    // With this set, libdbus would end the whole process when the far end goes away.
    dbus_connection_set_exit_on_disconnect(connection_, false);
    // pumping_ is raised before libdbus reads, so the status function below does not post a second
    // Pump for data that this one is about to dispatch.
    Integrate(
        connection_, this, [this] { pumping_ = true; }, [this] { Pump(); });
    // Messages read other than by the lane's own watch are served from the loop; those the
    // watch reads are served right after it.
    dbus_connection_set_dispatch_status_function(
        connection_,
        [](DBusConnection*, DBusDispatchStatus status, void* data) {
            auto* lane = static_cast<BusLane*>(data);
            // libdbus forbids dispatching from inside this function, so Pump is posted to the
            // loop. pumpPosted_ keeps it to one post at a time: if the status is reported three
            // times before the loop runs, one Pump is queued.
            if (status == DBUS_DISPATCH_DATA_REMAINS && !lane->pumping_ &&
                !std::exchange(lane->pumpPosted_, true)) {
                QMetaObject::invokeMethod(lane, &BusLane::Pump, Qt::QueuedConnection);
            }
        },
        this, nullptr);
    dbus_connection_add_filter(connection_, &LaneFilter::Run, this, nullptr);
}

std::unique_ptr<BusLane> BusLane::Connect(const QString& address, QString* error) {
    DBusError e;
    dbus_error_init(&e);
    // A private connection is not shared with other users of the address in this process, so Close
    // may close it.
    DBusConnection* connection = dbus_connection_open_private(address.toUtf8().constData(), &e);
    if (!connection) {
        *error = QString::fromUtf8(e.message);
        dbus_error_free(&e);
        return nullptr;
    }
    return std::unique_ptr<BusLane>(new BusLane(connection));
}

// Close comes first, then the callbacks that hold `this` are removed, before the lane's reference
// to the connection is dropped. Calls still queued are released without an answer. The closed()
// that Close may post here is never delivered, as posted events go with their object.
BusLane::~BusLane() {
    Close();
    dbus_connection_set_dispatch_status_function(connection_, nullptr, nullptr, nullptr);
    dbus_connection_remove_filter(connection_, &LaneFilter::Run, this);
    for (DBusMessage* message : incoming_) {
        dbus_message_unref(message);
    }
    dbus_connection_unref(connection_);
}

bool BusLane::IsConnected() const {
    // Both are needed: the connection may already be down while its Disconnected signal still
    // waits for dispatch, and gone_ is set only after that or by Close.
    return !gone_ && dbus_connection_get_is_connected(connection_);
}

// Gives the peer's process and user as the socket's credentials show them. False without a
// connection, or when libdbus does not know both, as before authentication; `pid` and `uid` are
// then left unchanged.
bool BusLane::FarEndOf(DBusConnection* connection, quint32& pid, quint32& uid) {
    unsigned long p = 0, u = 0;
    if (!connection || !dbus_connection_get_unix_process_id(connection, &p) ||
        !dbus_connection_get_unix_user(connection, &u)) {
        return false;
    }
    pid = static_cast<quint32>(p);
    uid = static_cast<quint32>(u);
    return true;
}

// May be called more than once. Setting gone_ also ends the wait of any Invoke in progress.
void BusLane::Close() {
    if (dbus_connection_get_is_connected(connection_)) {
        dbus_connection_close(connection_);
    }
    // The notifiers go now, not when libdbus lets go of its watches.
    dbus_connection_set_watch_functions(connection_, nullptr, nullptr, nullptr, nullptr, nullptr);
    dbus_connection_set_timeout_functions(connection_, nullptr, nullptr, nullptr, nullptr, nullptr);
    gone_ = true;
    // saidGone_ is shared with Pump, so closed() is announced once whichever comes first. It is
    // queued here so that its receivers do not run inside the caller of Close.
    if (!std::exchange(saidGone_, true)) {
        QMetaObject::invokeMethod(this, &BusLane::closed, Qt::QueuedConnection);
    }
}

// Works in two stages: first libdbus dispatches all it has, which completes pending replies and
// fills incoming_, then the queued calls are served. Serving may run a nested loop that enters
// Pump again, so it must wait until dispatch has returned.
void BusLane::Pump() {
    const QPointer<BusLane> self(this);
    pumpPosted_ = false;
    while (dbus_connection_dispatch(connection_) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    // Cleared before serving, so that messages read during a served call post a Pump of their own.
    pumping_ = false;
    // A served call may destroy the lane, so `self` is checked before the queue is touched again.
    while (self && !incoming_.empty()) {
        DBusMessage* call = incoming_.front();
        // Taken off before it is served, so a nested Pump goes on with the next one. With A and B
        // queued, if A waits in a nested loop, B can be served and answered before A.
        incoming_.pop_front();
        Answer(call);
        dbus_message_unref(call);
    }
    if (self && gone_ && !std::exchange(saidGone_, true)) {
        emit closed();
    }
}

void BusLane::Answer(DBusMessage* call) {
    // The lane may go while the call is served; the answer then goes nowhere.
    DBusConnection* connection = dbus_connection_ref(connection_);
    DBusMessage* reply = nullptr;
    QDBusError error;
    // Copied out of the message as QStrings. A call may come without an interface, which gives an
    // empty string here.
    Call served{QString::fromUtf8(dbus_message_get_path(call)),
                QString::fromUtf8(dbus_message_get_interface(call)),
                QString::fromUtf8(dbus_message_get_member(call)),
                {}};
    if (!Read(call, served.arguments)) {
        error = Unmarshallable(QString::fromUtf8(dbus_message_get_signature(call)));
    } else if (!server_) {
        error = QDBusError(QDBusError::UnknownObject,
                           QStringLiteral("Nothing is served at %1").arg(served.path));
    } else {
        try {
            // The lane, and so its server, may go while the call is served.
            const Server server = server_;
            const QVariantList answer = server(served);
            // The reply is made first and filled next. If the answer holds a type the lane cannot
            // carry, the partly filled reply is dropped and the caller gets an error instead.
            reply = dbus_message_new_method_return(call);
            if (!Append(reply, answer)) {
                dbus_message_unref(reply);
                reply = nullptr;
                error = Unmarshallable(QStringLiteral("the answer of %1").arg(served.member));
            }
        } catch (const HostError& e) {
            error = ToBusError(e);
        } catch (const QDBusError& e) {
            error = e;
        }
    }
    // A caller that wants no reply gets no error either; a reply already built for it is dropped
    // below.
    if (!reply && !dbus_message_get_no_reply(call)) {
        // Kept in named arrays because constData() points into them until the message has copied
        // the text.
        const QByteArray name = error.name().toUtf8();
        const QByteArray text = error.message().toUtf8();
        // libdbus will not build an error with an invalid name. "Tervane.Error.E438" is used as it
        // stands; an empty name, or one without a dot, becomes the general failure name, with the
        // text kept.
        reply = dbus_message_new_error(call,
                                       dbus_validate_error_name(name.constData(), nullptr)
                                           ? name.constData()
                                           : DBUS_ERROR_FAILED,
                                       text.constData());
    }
    if (reply) {
        if (!dbus_message_get_no_reply(call)) {
            // Sending queues the message under a reference of libdbus's own, so ours can be
            // dropped right after.
            dbus_connection_send(connection, reply, nullptr);
        }
        dbus_message_unref(reply);
    }
    dbus_connection_unref(connection);
}

BusLane::Call BusLane::MakeCall(Member member, const QString& path, const QString& interface,
                                QVariantList arguments) {
    for (const MemberRow& row : kMembers) {
        if (row.member == member) {
            return {path, interface, QString::fromLatin1(row.name), std::move(arguments)};
        }
    }
    // Reached for a member without a row in kMembers; the call then has an empty name.
    return {path, interface, QString(), std::move(arguments)};
}

// The reverse of MakeCall: name, number and exact types of the arguments must all match a row.
// CommandPost with a string and two Bools is recognised; with an Int in place of a Bool the result
// is nullopt. Path and interface are not compared, so the caller must look at them itself.
std::optional<BusLane::Member> BusLane::MemberOf(const Call& call) {
    for (const MemberRow& row : kMembers) {
        if (call.member != QLatin1String(row.name) || call.arguments.size() != row.count) {
            continue;
        }
        for (int k = 0; k < row.count; ++k) {
            if (call.arguments[k].typeId() != row.arguments[k]) {
                return std::nullopt;
            }
        }
        return row.member;
    }
    return std::nullopt;
}

// Sends `call` and returns the values of its answer, an empty list if it has none. Failures to
// build, send or receive, and error answers, are thrown as a HostError naming `source`. Because
// calls are served during the wait, the caller's own state may have changed by the time this
// returns.
QVariantList BusLane::Invoke(const Call& call, const QString& source) {
    // No destination is given, as the lane links two processes directly and has no bus names.
    DBusMessage* message = dbus_message_new_method_call(
        nullptr, call.path.toUtf8().constData(),
        call.interface.isEmpty() ? nullptr : call.interface.toUtf8().constData(),
        call.member.toUtf8().constData());
    if (!message) {
        throw FromBusError(
            QDBusError(QDBusError::InvalidArgs,
                       QStringLiteral("Not a call: %1 %2").arg(call.path, call.member)),
            source);
    }
    if (!Append(message, call.arguments)) {
        dbus_message_unref(message);
        throw FromBusError(Unmarshallable(QStringLiteral("what %1 takes").arg(call.member)),
                           source);
    }
    DBusPendingCall* pending = nullptr;
    // The send can succeed and still leave `pending` null, which is how libdbus reports a
    // connection that is already down.
    if (gone_ ||
        !dbus_connection_send_with_reply(connection_, message, &pending,
                                         DBUS_TIMEOUT_USE_DEFAULT) ||
        !pending) {
        dbus_message_unref(message);
        throw FromBusError(QDBusError(QDBusError::Disconnected,
                                      QStringLiteral("The lane to the other process is closed")),
                           source);
    }
    dbus_message_unref(message);
    {
        // The answer arrives on the lane's socket and is read from the loop. No event loop of
        // its own to quit: waking the loop for that would cost a system call each way.
        const WorkGate::Hold waiting(CallGate());
        const QPointer<BusLane> self(this);
        // Ends when the reply is there, the lane has closed or the lane has been destroyed. A far
        // end that never answers does not hold it forever: libdbus's default timeout, run by
        // AddTimeout's timer, completes the call with an error reply. If a nested Invoke is
        // waiting, this one goes on only after that has returned, even if its own reply came
        // first.
        while (self && !gone_ && !dbus_pending_call_get_completed(pending)) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents |
                                            QEventLoop::ExcludeUserInputEvents);
        }
        // Closed meanwhile: libdbus may still have the answer, or the error it made.
        if (self && !dbus_pending_call_get_completed(pending)) {
            Pump();
        }
    }
    // From here on no member of the lane is used, since it may have been destroyed during the
    // wait; `pending` is a reference of our own. Stealing the reply makes it ours to release.
    DBusMessage* reply =
        dbus_pending_call_get_completed(pending) ? dbus_pending_call_steal_reply(pending) : nullptr;
    if (!reply) {
        // Nobody will collect the answer any more, so libdbus is told to forget the call before
        // our reference goes.
        dbus_pending_call_cancel(pending);
    }
    dbus_pending_call_unref(pending);
    if (!reply) {
        throw FromBusError(QDBusError(QDBusError::Disconnected,
                                      QStringLiteral("The lane closed before the answer came")),
                           source);
    }
    QVariantList answer;
    // All that is needed is copied out before the reply is released.
    const bool read = Read(reply, answer);
    const bool failed = dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR;
    const QDBusError error = failed ? ErrorOf(reply) : QDBusError();
    dbus_message_unref(reply);
    // Tested before `read`, so that an error whose arguments the lane cannot carry is still
    // reported as that error.
    if (failed) {
        throw FromBusError(error, source);
    }
    if (!read) {
        throw FromBusError(Unmarshallable(QStringLiteral("the answer of %1").arg(call.member)),
                           source);
    }
    return answer;
}

LaneListener::LaneListener(DBusServer* server, Arrival arrival)
    : server_(server), arrival_(std::move(arrival)) {
    // Asked of the server because the requested address names just a folder; libdbus chose the
    // socket's name in it. The string is ours to free with dbus_free.
    char* address = dbus_server_get_address(server_);
    address_ = QString::fromUtf8(address);
    dbus_free(address);
    // No `before` or `after`: a server has nothing to pump, and new connections arrive through the
    // function set below. The watches' registration frees these hooks; the timeouts merely borrow
    // them.
    auto* hooks = new LoopHooks{this, nullptr, nullptr};
    dbus_server_set_watch_functions(server_, AddWatch, RemoveWatch, ToggleWatch, hooks,
                                    [](void* p) { delete static_cast<LoopHooks*>(p); });
    dbus_server_set_timeout_functions(server_, AddTimeout, RemoveTimeout, ToggleTimeout, hooks,
                                      nullptr);
    dbus_server_set_new_connection_function(
        server_,
        [](DBusServer*, DBusConnection* connection, void* data) {
            auto* listener = static_cast<LaneListener*>(data);
            // libdbus drops the connection unless it is referenced here.
            std::unique_ptr<BusLane> lane(new BusLane(dbus_connection_ref(connection)));
            // Without a receiver the lane is destroyed at the end of this function, which closes
            // the connection.
            if (listener->arrival_) {
                listener->arrival_(std::move(lane));
            }
        },
        this, nullptr);
}

// Listens on a new socket in `folder` and passes each arriving connection to `arrival` as a lane
// of its own. Returns null with libdbus's message in `error` if listening fails, so `error` must
// point to a string.
std::unique_ptr<LaneListener> LaneListener::Listen(const QString& folder, Arrival arrival,
                                                   QString* error) {
    DBusError e;
    dbus_error_init(&e);
    DBusServer* server =
        dbus_server_listen((QStringLiteral("unix:dir=") + folder).toUtf8().constData(), &e);
    if (!server) {
        *error = QString::fromUtf8(e.message);
        dbus_error_free(&e);
        return nullptr;
    }
    // The user's own processes only, as they show by the socket's credentials.
    const char* mechanisms[] = {"EXTERNAL", nullptr};
    // Set before the listener is made: its constructor installs the watches, so no connection can
    // be accepted under other mechanisms.
    dbus_server_set_auth_mechanisms(server, mechanisms);
    return std::unique_ptr<LaneListener>(new LaneListener(server, std::move(arrival)));
}

// The server must be disconnected before its last reference goes. The callbacks are then cleared
// because they hold `this` or the hooks. Lanes already handed to arrival_ are separate connections
// and stay open.
LaneListener::~LaneListener() {
    // Disconnecting removes the socket's file.
    dbus_server_disconnect(server_);
    dbus_server_set_new_connection_function(server_, nullptr, nullptr, nullptr);
    dbus_server_set_watch_functions(server_, nullptr, nullptr, nullptr, nullptr, nullptr);
    dbus_server_set_timeout_functions(server_, nullptr, nullptr, nullptr, nullptr, nullptr);
    dbus_server_unref(server_);
}

}  // namespace tervane
