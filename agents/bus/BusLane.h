// A private D-Bus connection served on the thread that opened it, for the calls a command
// makes for every point (the host command and its completion). Qt runs each of its D-Bus
// connections on a thread of its own, so every message there wakes two threads on either
// side; on a lane a message is one write and one read, handled from the same message loop as
// the rest. Only the types those calls carry are marshalled: booleans, 16- and 32-bit
// integers and strings.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

struct DBusConnection;
struct DBusServer;
struct DBusMessage;

namespace tervane {

class BusLane : public QObject {
    Q_OBJECT
public:
    struct Call {
        QString path;
        QString interface;
        QString member;
        QVariantList arguments;
    };
    // The members a lane carries, declared once: callers make their calls with MakeCall,
    // servers tell them apart with MemberOf.
    enum class Member { Meet, CommandComplete, CommandPost };
    // The call of `member` on the object `path`, of its `interface`.
    static Call MakeCall(Member member, const QString& path, const QString& interface,
                         QVariantList arguments);
    // Which member `call` is: its name and the types of its arguments are the member's.
    // Nothing for a call that is no member of a lane.
    static std::optional<Member> MemberOf(const Call& call);

    // Serves one call that arrived: the arguments of its answer. A HostError it throws is
    // answered as on the bus; so is a QDBusError.
    using Server = std::function<QVariantList(const Call&)>;

    // Connects to a lane listener's address; null, with the reason in `error`, when that fails.
    static std::unique_ptr<BusLane> Connect(const QString& address, QString* error);
    ~BusLane() override;

    void Serve(Server server) { server_ = std::move(server); }
    bool IsConnected() const;
    // The process and user on the far end, as the socket tells; false where it does not.
    bool FarEnd(quint32& pid, quint32& uid) const { return FarEndOf(connection_, pid, uid); }
    // The same for any libdbus connection (a direct connection's, say); false for none.
    static bool FarEndOf(DBusConnection* connection, quint32& pid, quint32& uid);
    // Closes the connection; the far end sees it go. Calls waiting for an answer fail.
    void Close();

    // Makes `call` and waits for its answer, serving meanwhile the calls that arrive (on the
    // lane and elsewhere) and timers, but no operator input, as Await does. Throws the
    // callee's HostError, or one naming `source` when the lane fails.
    QVariantList Invoke(const Call& call, const QString& source);

signals:
    // The far end has gone, or the lane was closed.
    void closed();

private:
    friend class LaneListener;
    explicit BusLane(DBusConnection* connection);
    // Reads what has arrived, then serves the calls among it, outside libdbus's dispatch so
    // that a call served may wait for answers of its own.
    void Pump();
    void Answer(DBusMessage* call);
    friend struct LaneFilter;

    DBusConnection* connection_;
    Server server_;
    std::deque<DBusMessage*> incoming_;
    bool gone_ = false;
    bool saidGone_ = false;
    bool pumping_ = false;     // a watch is reading: Pump follows
    bool pumpPosted_ = false;  // a Pump waits in the loop
};

// Where lanes arrive: a socket in a folder, taking only processes of this user.
class LaneListener : public QObject {
    Q_OBJECT
public:
    using Arrival = std::function<void(std::unique_ptr<BusLane>)>;

    // Listens in `folder`; null, with the reason in `error`, when that fails.
    static std::unique_ptr<LaneListener> Listen(const QString& folder, Arrival arrival,
                                                QString* error);
    // Stops listening and removes the socket.
    ~LaneListener() override;

    QString Address() const { return address_; }

private:
    LaneListener(DBusServer* server, Arrival arrival);

    DBusServer* server_;
    Arrival arrival_;
    QString address_;
};

}  // namespace tervane
