// The agents on a private session bus: the server and two clients (the host and an intruder)
// are connections of this process, so the host's calls arrive over the bus while an agent
// waits, exactly as from another process.
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include "Agent.h"
#include "AgentFactory.h"
#include "AgentServer.h"
#include "BusCall.h"
#include "BusClasses.h"
#include "BusLane.h"
#include "CommandForm.h"
#include "FakeHost.h"
#include "HostBus.h"
#include "MessageBox.h"
#include "PrivateBus.h"
#include "Services.h"

using namespace tervane;
using test::FakeHost;

namespace {

// The window of every agent here: it only keeps its agent, so that a test can send host
// commands through it as a command would; its unload ends the command, as every form's does.
class BusForm : public CommandForm {
public:
    using CommandForm::CommandForm;
    void Start(tervane::Agent* owner, const QString& line) override {
        KeepAgent(owner, line);
        last = this;
    }
    void OnUnload() override {
        ++unloads;
        EndCommand();
    }
    static inline QPointer<BusForm> last;
    static inline int unloads = 0;
};

QDBusMessage AgentCall(const QString& server, const QString& path, const QString& className,
                       const QString& member, const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        server, path, QStringLiteral("Tervane._") + className, member);
    call.setArguments(arguments);
    return call;
}

}  // namespace

class tst_Bus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void interfaceDescribesEveryClass();
    void createsEveryClass();
    void sendCompletedInsideCommandPost();
    void hostCallsDuringAWaitingSend_data();
    void hostCallsDuringAWaitingSend();
    void instructionArrivesAsTwoElements();
    void hostErrorsTravelUnchanged();
    void otherConnectionsAreRefused();
    void directConnectionsServeOnlyTheirHost();
    void commandsTravelTheLane();
    void lanesServeOnlyTheirHost();
    void hostLeavingEndsItsAgents();
    void hostileMessagesGetErrors();
    void ticketsServeOnlyTheProcessThatAsked();
    void agentsOfOneHostAreLimited();

private:
    // Creates and initialises an agent of `className` for the host, driven over its direct
    // connection as the host program drives it; its form is BusForm::last.
    void Start(const QString& className);
    // Sends a host command through the agent, as a command does, and waits for the result.
    bool Send(const QString& command);

    test::PrivateBus bus_;
    QString address_;
    std::unique_ptr<AgentServer> server_;
    std::unique_ptr<HostBusExports> exports_;
    std::shared_ptr<FakeHost> host_;
    std::unique_ptr<RemoteAgent> agent_;
    QString contextPath_;
    QStringList messages_;
};

void tst_Bus::initTestCase() {
    if (!bus_.Start()) {
        QSKIP("dbus-daemon cannot start here");
    }
    address_ = bus_.Address();
    const QDBusConnection serverBus = QDBusConnection::connectToBus(address_, "server");
    QVERIFY2(serverBus.isConnected(), qPrintable(serverBus.lastError().message()));
    server_ = std::make_unique<AgentServer>(serverBus);
    QString error;
    QVERIFY2(server_->Start(&error), qPrintable(error));
}

void tst_Bus::cleanupTestCase() {
    server_.reset();
    for (const char* name : {"server", "host", "intruder"}) {
        QDBusConnection::disconnectFromBus(name);
    }
}

void tst_Bus::init() {
    BusForm::unloads = 0;
    for (const AgentClass& c : AgentClasses()) {
        RegisterForm(c.className, [](const Services& s) { return new BusForm(s); });
    }
    host_ = std::make_shared<FakeHost>();
    exports_ = std::make_unique<HostBusExports>(QDBusConnection::connectToBus(address_, "host"),
                                                [this] { return host_->common; });
    messages_.clear();
    SetMessagePresenter([this](const QString& text, int, const QString&) {
        messages_ << text;
        return 1;
    });
}

void tst_Bus::cleanup() {
    if (agent_) {
        try {
            agent_->Terminate();
        } catch (const HostError&) {
        }
    }
    agent_.reset();
    exports_.reset();
    // Let the releases arrive and every agent and window go.
    QTRY_COMPARE(server_->LiveAgents(), 0);
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    SetMessagePresenter(nullptr);
}

void tst_Bus::Start(const QString& className) {
    const QDBusConnection bus = QDBusConnection::connectToBus(address_, "host");
    agent_ = RemoteAgent::Create(bus, *FindAgentClass(QStringLiteral("Tervane.") + className),
                                 exports_.get());
    contextPath_ = exports_->Export(host_);
    QCOMPARE(agent_->Initialize(exports_->BusName(), contextPath_, QString()), int16_t(-1));
    QVERIFY(BusForm::last);
}

bool tst_Bus::Send(const QString& command) {
    return BusForm::last->Agent->InternalSendCommand(command);
}

void tst_Bus::interfaceDescribesEveryClass() {
    // The checked-in interface and the agents' own table must not drift apart.
    QFile file(QStringLiteral(TERVANE_AGENT_XML));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QMap<QString, QStringList> members;           // interface -> "name kind dispid"
    QMap<QString, QMap<QString, QString>> notes;  // interface -> annotation -> value
    QString interface, method;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const auto attributes = xml.attributes();
        if (xml.name() == QLatin1String("interface")) {
            interface = attributes.value("name").toString();
            method.clear();
        } else if (xml.name() == QLatin1String("method")) {
            method = attributes.value("name").toString();
            members[interface] << method;
        } else if (xml.name() == QLatin1String("annotation")) {
            const QString name = attributes.value("name").toString();
            const QString value = attributes.value("value").toString();
            if (method.isEmpty()) {
                notes[interface][name] = value;
            } else {
                members[interface].last() += u' ' + value;
            }
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(members.size(), int(AgentClasses().size()));
    for (const AgentClass& c : AgentClasses()) {
        const QString name = QStringLiteral("Tervane.") + c.interfaceName;
        QVERIFY2(members.contains(name), qPrintable(name));
        QCOMPARE(notes[name][QStringLiteral("Tervane.ClassId")], c.classId);
        QCOMPARE(notes[name][QStringLiteral("Tervane.InterfaceId")], c.interfaceId);
        QCOMPARE(notes[name][QStringLiteral("Tervane.ProgId")], c.progId);
        QCOMPARE(notes[name][QStringLiteral("Tervane.TypeLibraryId")], kTypeLibraryId);
        QStringList expected;
        for (const AgentMember& m : AgentMembers()) {
            if (QLatin1String(m.name) != QLatin1String("InternalLoadAccumulator") ||
                c.hasLoadAccumulator) {
                expected << QStringLiteral("%1 0x%2 %3")
                                .arg(QLatin1String(m.name))
                                .arg(m.dispatchId, 8, 16, QLatin1Char('0'))
                                .toUpper()
                                .replace(QStringLiteral("0X"), QStringLiteral("0x"))
                                .arg(QLatin1String(m.kind));
            }
        }
        // Member names keep their case; only the hexadecimal digits are upper case.
        QStringList actual;
        for (const QString& line : members[name]) {
            const QStringList parts = line.split(u' ');
            actual << parts[0].toUpper() + u' ' + parts.mid(1).join(u' ');
        }
        QCOMPARE(actual, expected);
    }
    // One bus row a class, and a class without its row is refused, not served as another.
    QStringList busNames, classNames;
    for (const BusClass& row : BusClasses()) {
        busNames << QLatin1String(row.className);
    }
    for (const AgentClass& c : AgentClasses()) {
        classNames << c.className;
    }
    QCOMPARE(busNames, classNames);
    AgentClass unknown = AgentClasses().front();
    unknown.className = QStringLiteral("Nothing");
    QVERIFY_THROWS_EXCEPTION(HostError, BusClassOf(unknown));
}

void tst_Bus::createsEveryClass() {
    const QDBusConnection bus = QDBusConnection::connectToBus(address_, "host");
    std::vector<std::unique_ptr<RemoteAgent>> agents;
    for (const AgentClass& c : AgentClasses()) {
        const std::unique_ptr<RemoteAgent>& agent =
            agents.emplace_back(RemoteAgent::Create(bus, c));
        QCOMPARE(agent->Path().left(FactoryPath(c.progId).size()), FactoryPath(c.progId));
        const QDBusMessage reply =
            bus.call(AgentCall(agent->ServerName(), agent->Path(), c.className, "Name"),
                     QDBus::BlockWithGui);
        QCOMPARE(reply.arguments().value(0).toString(), c.name);
    }
    QCOMPARE(server_->LiveAgents(), int(AgentClasses().size()));
    agents.clear();  // each is let go
    QTRY_COMPARE(server_->LiveAgents(), 0);
}

void tst_Bus::sendCompletedInsideCommandPost() {
    Start(QStringLiteral("Import"));
    RemoteAgent* agent = agent_.get();
    host_->onPost = [agent](int32_t id) { agent->CommandComplete(id); };
    QVERIFY(Send(QStringLiteral("BM 1.0000,2.0000,3.0000")));
    QVERIFY(!BusForm::last->Agent->CommandPending());
    QCOMPARE(host_->calls.filter(QStringLiteral("CommandPost")).size(), 1);
}

void tst_Bus::hostCallsDuringAWaitingSend_data() {
    QTest::addColumn<QString>("hostCall");
    QTest::addColumn<QStringList>("callsAfterPost");
    QTest::addColumn<bool>("agentGoesOn");
    // Terminate: no abort; the window is unloaded when the wait ends and reports once more,
    // while the host context is already dropped: nothing reaches the host.
    QTest::newRow("Terminate") << "Terminate" << QStringList{} << false;
    QTest::newRow("InternalTerminate")
        << "InternalTerminate" << QStringList{"CommandAbort 1", "AgentComplete false"} << true;
    QTest::newRow("InternalCancelCommand")
        << "InternalCancelCommand" << QStringList{"CommandAbort 1"} << true;
}

void tst_Bus::hostCallsDuringAWaitingSend() {
    QFETCH(QString, hostCall);
    QFETCH(QStringList, callsAfterPost);
    QFETCH(bool, agentGoesOn);
    Start(QStringLiteral("Import"));
    RemoteAgent* agent = agent_.get();
    host_->onPost = [agent, hostCall](int32_t) {
        // From the host's loop, after CommandPost has returned: the agent is waiting.
        QTimer::singleShot(0, agent, [agent, hostCall] {
            if (hostCall == QLatin1String("Terminate")) {
                agent->Terminate();
            } else if (hostCall == QLatin1String("InternalTerminate")) {
                agent->InternalTerminate();
            } else {
                agent->InternalCancelCommand();
            }
        });
    };
    QPointer<BusForm> form = BusForm::last;
    host_->calls.clear();
    QVERIFY(!Send(QStringLiteral("BM 1.0000,2.0000,3.0000")));
    QCOMPARE(host_->calls.mid(1), callsAfterPost);
    QCOMPARE(!form.isNull() && !form->IsUnloaded(), agentGoesOn);
}

void tst_Bus::instructionArrivesAsTwoElements() {
    Start(QStringLiteral("OutputTo"));
    BusForm::last->Agent->InternalLoadAccumulator(
        QVariantList{QVariant::fromValue<qint16>(2), QStringLiteral("AG Tervane.OutputTo a,b")});
    QCOMPARE(host_->calls.last(),
             QStringLiteral("InstructionAccumulator 2 AG Tervane.OutputTo a,b"));
    QCOMPARE(host_->instructions, QStringList{"AG Tervane.OutputTo a,b"});
    // The leading 2 stays a 16-bit integer across the bus.
    QCOMPARE(host_->lastInstruction.value(0).metaType(), QMetaType::fromType<qint16>());
}

void tst_Bus::hostErrorsTravelUnchanged() {
    // The host's Language fails: the agent opens no window and raises that same error, each
    // crossing of the bus keeping its number (a negative HRESULT too), source and description.
    for (const int32_t number : {1004, -2147467259}) {
        host_->languageError = HostError{number, QStringLiteral("CmmHost.Language"),
                                         QStringLiteral("No language: the part program is closed")};
        const QDBusConnection bus = QDBusConnection::connectToBus(address_, "host");
        agent_ = RemoteAgent::Create(bus, *FindAgentClass(QStringLiteral("Tervane.Merge")));
        BusForm::last = nullptr;
        try {
            agent_->Initialize(exports_->BusName(), exports_->Export(host_), QString());
            QFAIL("Initialize did not fail");
        } catch (const HostError& e) {
            QCOMPARE(e.number, host_->languageError->number);
            QCOMPARE(e.source, host_->languageError->source);
            QCOMPARE(e.description, host_->languageError->description);
        }
        QVERIFY(!BusForm::last);
    }
}

void tst_Bus::commandsTravelTheLane() {
    Start(QStringLiteral("Import"));
    const QString server = agent_->ServerName();
    QVERIFY(exports_->LaneTo(server));
    // Off the direct connection, the host's context still gets its commands: over the lane.
    exports_->DirectTo(server).unregisterObject(contextPath_);
    RemoteAgent* agent = agent_.get();
    host_->onPost = [agent](int32_t id) {
        QTimer::singleShot(0, agent, [agent, id] { agent->CommandComplete(id); });
    };
    QVERIFY(Send(QStringLiteral("BM 1.0000,2.0000,3.0000")));
    QCOMPARE(host_->calls.filter(QStringLiteral("CommandPost")).size(), 1);
    QVERIFY(!BusForm::last->Agent->CommandPending());

    // The host's errors keep number, source and description over the lane, a negative
    // number (an HRESULT) included.
    const std::shared_ptr<IHostContext> context = BusForm::last->Agent->Context();
    for (const int32_t number : {1004, -2147467259}) {
        host_->postError = HostError{number, QStringLiteral("CmmHost.CommandPost"),
                                     QStringLiteral("The machine is not ready")};
        try {
            context->CommandPost(QStringLiteral("BM 1,2,3"), true, true);
            QFAIL("CommandPost did not fail");
        } catch (const HostError& e) {
            QCOMPARE(e.number, number);
            QCOMPARE(e.source, host_->postError->source);
            QCOMPARE(e.description, host_->postError->description);
        }
    }
}

void tst_Bus::lanesServeOnlyTheirHost() {
    Start(QStringLiteral("Import"));
    const QString server = agent_->ServerName();
    const QString path = agent_->Path();
    const QDBusConnection intruder = QDBusConnection::connectToBus(address_, "intruder");
    const QDBusMessage openLane =
        QDBusMessage::createMethodCall(QString(), kPeerPath, "Tervane.Peer", "OpenLane");
    // A lane is opened over a met direct connection only: not over the bus, not unmet.
    QCOMPARE(
        intruder
            .call(QDBusMessage::createMethodCall(server, kPeerPath, "Tervane.Peer", "OpenLane"),
                  QDBus::BlockWithGui)
            .errorName(),
        QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    const QDBusMessage opened =
        intruder.call(QDBusMessage::createMethodCall(server, kPeerPath, "Tervane.Peer", "Open"),
                      QDBus::BlockWithGui);
    const QString address = opened.arguments().value(0).toString();
    QDBusConnection own = QDBusConnection::connectToPeer(address, "own");
    QCOMPARE(own.call(openLane, QDBus::BlockWithGui).type(), QDBusMessage::ErrorMessage);
    QDBusMessage meet =
        QDBusMessage::createMethodCall(QString(), kPeerPath, "Tervane.Peer", "Meet");
    meet << opened.arguments().value(1).toString();
    QCOMPARE(own.call(meet, QDBus::BlockWithGui).type(), QDBusMessage::ReplyMessage);
    const QDBusMessage lane = own.call(openLane, QDBus::BlockWithGui);
    QCOMPARE(lane.type(), QDBusMessage::ReplyMessage);
    const QString laneAddress = lane.arguments().value(0).toString();
    const QString ticket = lane.arguments().value(1).toString();
    QCOMPARE(ticket.size(), 32);

    auto connect = [&] {
        QString error;
        std::unique_ptr<BusLane> connected = BusLane::Connect(laneAddress, &error);
        if (!connected) {
            qWarning("%s", qPrintable(error));
        }
        return connected;
    };
    auto meetOn = [&](BusLane& on, const QString& shown) {
        on.Invoke({kPeerPath, "Tervane.Peer", "Meet", {shown}}, "test");
    };
    const BusLane::Call complete{path, "Tervane._Import", "CommandComplete", {1}};
    // Unmet, a lane reaches nothing and is closed.
    std::unique_ptr<BusLane> unmet = connect();
    QVERIFY(unmet);
    QVERIFY_THROWS_EXCEPTION(HostError, unmet->Invoke(complete, "test"));
    QTRY_VERIFY(!unmet->IsConnected());
    // A made-up ticket: refused, and closed.
    std::unique_ptr<BusLane> guess = connect();
    QVERIFY_THROWS_EXCEPTION(HostError, meetOn(*guess, QString(32, u'0')));
    QTRY_VERIFY(!guess->IsConnected());
    // Its own ticket meets, once; the host's agent is not there for it.
    std::unique_ptr<BusLane> met = connect();
    meetOn(*met, ticket);
    try {
        met->Invoke(complete, "test");
        QFAIL("another host's agent answered");
    } catch (const HostError& e) {
        QCOMPARE(e.number, kErrMemberNotSupported);  // no such object
    }
    std::unique_ptr<BusLane> again = connect();
    QVERIFY_THROWS_EXCEPTION(HostError, meetOn(*again, ticket));
    QDBusConnection::disconnectFromPeer("own");

    // None of it reached the host, which still drives its agent over its own lane.
    QVERIFY(host_->calls.filter(QStringLiteral("CommandPost")).isEmpty());
    RemoteAgent* agent = agent_.get();
    host_->onPost = [agent](int32_t id) { agent->CommandComplete(id); };
    QVERIFY(Send(QStringLiteral("BM 1.0000,2.0000,3.0000")));
}

void tst_Bus::otherConnectionsAreRefused() {
    Start(QStringLiteral("Import"));
    const QDBusConnection intruder = QDBusConnection::connectToBus(address_, "intruder");
    const QString server = agent_->ServerName();
    const QString path = agent_->Path();
    const QList<QDBusMessage> calls = {
        AgentCall(server, path, "Import", "InternalSendCommand",
                  {QVariant::fromValue(QDBusVariant(QStringLiteral("BM 9,9,9"))),
                   QVariant::fromValue(QDBusVariant(0))}),
        AgentCall(server, path, "Import", "SaveInstructions",
                  {QVariant::fromValue(QDBusVariant(QVariantList{2, QStringLiteral("AG x")}))}),
        AgentCall(server, path, "Import", "Terminate"),
        AgentCall(server, path, "Import", "InternalTerminate"),
        AgentCall(server, path, "Import", "Initialize",
                  {intruder.baseService(), QVariant::fromValue(QDBusObjectPath("/x")), QString()}),
        QDBusMessage::createMethodCall(server, path, "Tervane.Unknown", "Release"),
    };
    for (const QDBusMessage& call : calls) {
        const QDBusMessage reply = intruder.call(call, QDBus::BlockWithGui);
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    }
    // Nothing reached the host, and the agent still serves its creator.
    QCOMPARE(host_->calls, QStringList{"Language"});
    QVERIFY(!BusForm::last->IsUnloaded());
    const QDBusMessage active =
        QDBusConnection::connectToBus(address_, "host")
            .call(AgentCall(server, path, "Import", "IsActive"), QDBus::BlockWithGui);
    QCOMPARE(active.arguments().value(0).toBool(), true);

    // Nor may the creator hand the agent somebody else's context.
    std::unique_ptr<RemoteAgent> second = RemoteAgent::Create(
        QDBusConnection::connectToBus(address_, "host"), *FindAgentClass("Tervane.Merge"));
    QVERIFY_THROWS_EXCEPTION(HostError, second->Initialize(intruder.baseService(), "/x", ""));
}

void tst_Bus::directConnectionsServeOnlyTheirHost() {
    Start(QStringLiteral("Import"));
    const QString server = agent_->ServerName();
    const QString path = agent_->Path();
    // The host met the server: its own connection reaches the agent, which calls back over it.
    const QDBusConnection direct = exports_->DirectTo(server);
    QVERIFY(direct.name() != QLatin1String("host"));
    const QDBusMessage named =
        direct.call(AgentCall(QString(), path, "Import", "Name"), QDBus::BlockWithGui);
    QCOMPARE(named.arguments().value(0).toString(), FindAgentClass("Tervane.Import")->name);
    RemoteAgent* agent = agent_.get();
    host_->onPost = [agent](int32_t id) { agent->CommandComplete(id); };
    QVERIFY(Send(QStringLiteral("BM 1.0000,2.0000,3.0000")));

    // Another program of the user opens a door of its own and tries its ways in.
    const QDBusConnection intruder = QDBusConnection::connectToBus(address_, "intruder");
    const QDBusMessage opened =
        intruder.call(QDBusMessage::createMethodCall(server, kPeerPath, "Tervane.Peer", "Open"),
                      QDBus::BlockWithGui);
    QCOMPARE(opened.type(), QDBusMessage::ReplyMessage);
    const QString address = opened.arguments().value(0).toString();
    const QString ticket = opened.arguments().value(1).toString();
    QCOMPARE(ticket.size(), 32);
    const QDBusMessage sendCall =
        AgentCall(QString(), path, "Import", "InternalSendCommand",
                  {QVariant::fromValue(QDBusVariant(QStringLiteral("BM 9,9,9"))),
                   QVariant::fromValue(QDBusVariant(0))});
    auto meet = [&](const char* name, const QString& shown) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QString(), kPeerPath, "Tervane.Peer", "Meet");
        call << shown;
        return QDBusConnection::connectToPeer(address, name).call(call, QDBus::BlockWithGui);
    };
    const QString denied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
    // Not met: the agent is not there.
    QCOMPARE(
        QDBusConnection::connectToPeer(address, "unmet").call(sendCall, QDBus::BlockWithGui).type(),
        QDBusMessage::ErrorMessage);
    // A made-up ticket: refused, and the connection closed.
    QCOMPARE(meet("guess", QString(32, u'0')).errorName(), denied);
    QTRY_VERIFY(!QDBusConnection(QStringLiteral("guess")).isConnected());
    // Its own ticket meets, but only its own agents are there; and a ticket is good once.
    QCOMPARE(meet("own", ticket).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(QDBusConnection(QStringLiteral("own")).call(sendCall, QDBus::BlockWithGui).type(),
             QDBusMessage::ErrorMessage);
    QCOMPARE(meet("again", ticket).errorName(), denied);
    // Nor is a door opened over a direct connection.
    QCOMPARE(QDBusConnection(QStringLiteral("own"))
                 .call(QDBusMessage::createMethodCall(QString(), kPeerPath, "Tervane.Peer", "Open"),
                       QDBus::BlockWithGui)
                 .type(),
             QDBusMessage::ErrorMessage);
    for (const char* name : {"unmet", "guess", "own", "again"}) {
        QDBusConnection::disconnectFromPeer(name);
    }
    // None of it reached the host, and the agent still serves it.
    QCOMPARE(host_->calls.filter(QStringLiteral("CommandPost")).size(), 1);
    QVERIFY(Send(QStringLiteral("BM 1.0000,2.0000,3.0000")));
}

void tst_Bus::hostLeavingEndsItsAgents() {
    // A host of its own connection, held nowhere else, so that closing it leaves the bus.
    QPointer<BusForm> form;
    {
        auto connection = std::make_optional(QDBusConnection::connectToBus(address_, "leaver"));
        const QDBusConnection& leaver = *connection;
        auto exports = std::make_unique<HostBusExports>(leaver, [this] { return host_->common; });
        const QDBusMessage created =
            leaver.call(QDBusMessage::createMethodCall("Tervane.Import", "/Tervane/Import",
                                                       "Tervane.ClassFactory", "CreateInstance"),
                        QDBus::BlockWithGui);
        const QString path = created.arguments().value(0).value<QDBusObjectPath>().path();
        const QDBusMessage initialized = leaver.call(
            AgentCall("Tervane.Import", path, "Import", "Initialize",
                      {leaver.baseService(),
                       QVariant::fromValue(QDBusObjectPath(exports->Export(host_))), QString()}),
            QDBus::BlockWithGui);
        QCOMPARE(initialized.type(), QDBusMessage::ReplyMessage);
        form = BusForm::last;
        QVERIFY(form);
        host_->onPost = [&exports, &connection](int32_t) {
            // The host goes away while the agent waits for its command.
            QTimer::singleShot(0, [&exports, &connection] {
                exports.reset();
                connection.reset();
                QDBusConnection::disconnectFromBus("leaver");
            });
        };
        QPointer<Agent> agent = form->Agent;
        QVERIFY(!Send(QStringLiteral("BM 1,2,3")));
        QTRY_VERIFY(agent.isNull());
    }
    QVERIFY(form.isNull() || form->IsUnloaded());
    QTRY_COMPARE(server_->LiveAgents(), 0);
}

void tst_Bus::hostileMessagesGetErrors() {
    Start(QStringLiteral("OutputTo"));
    const QDBusConnection bus = QDBusConnection::connectToBus(address_, "host");
    const QString server = agent_->ServerName();
    const QString path = agent_->Path();
    const std::unique_ptr<RemoteAgent> explore =
        RemoteAgent::Create(bus, *FindAgentClass("Tervane.Explore"));
    struct Case {
        const char* what;
        QDBusMessage call;
    } cases[] = {
        {"wrong types", AgentCall(server, path, "OutputTo", "CommandComplete", {"seven"})},
        {"too few arguments", AgentCall(server, path, "OutputTo", "Initialize", {})},
        {"unknown member", AgentCall(server, path, "OutputTo", "Format", {})},
        {"member of another class", AgentCall(server, path, "Import", "Name")},
        {"unknown object", AgentCall(server, path + "0", "OutputTo", "Name")},
        {"accumulator not on Explore",
         AgentCall(server, explore->Path(), "Explore", "InternalLoadAccumulator",
                   {QVariant::fromValue(QDBusVariant(QStringLiteral("AG x")))})},
    };
    for (const Case& c : cases) {
        const QDBusMessage reply = bus.call(c.call, QDBus::BlockWithGui);
        QVERIFY2(reply.type() == QDBusMessage::ErrorMessage, c.what);
    }
    // A huge text is taken as any other: the agent passes it on to the host.
    const QString huge(8 * 1024 * 1024, u'x');
    const QDBusMessage saved = bus.call(AgentCall(server, path, "OutputTo", "SaveInstructions",
                                                  {QVariant::fromValue(QDBusVariant(QVariantList{
                                                      QVariant::fromValue<qint16>(2), huge}))}),
                                        QDBus::BlockWithGui);
    QCOMPARE(saved.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(host_->instructions.value(0).size(), huge.size());
    // And the server still answers.
    QCOMPARE(bus.call(AgentCall(server, path, "OutputTo", "Name"), QDBus::BlockWithGui)
                 .arguments()
                 .value(0)
                 .toString(),
             QStringLiteral("Tervane.OuputTo"));
}

QTEST_MAIN(tst_Bus)
// Another process of the user that has watched a host's ticket go by cannot use it: the door
// compares the socket's process with the one the bus said asked. The ticket stays good for its
// own host; and nobody may become a monitor of the bus to watch tickets go by.
void tst_Bus::ticketsServeOnlyTheProcessThatAsked() {
    const QDBusConnection host = QDBusConnection::connectToBus(address_, "host");
    const QString server = FindAgentClass("Tervane.Import")->progId;
    const QDBusMessage opened =
        host.call(QDBusMessage::createMethodCall(server, kPeerPath, "Tervane.Peer", "Open"),
                  QDBus::BlockWithGui);
    QCOMPARE(opened.type(), QDBusMessage::ReplyMessage);
    const QString address = opened.arguments().value(0).toString();
    const QString ticket = opened.arguments().value(1).toString();
    QProcess other;
    other.start(QStringLiteral("dbus-send"),
                {QStringLiteral("--peer=") + address, QStringLiteral("--print-reply"), kPeerPath,
                 QStringLiteral("Tervane.Peer.Meet"), QStringLiteral("string:") + ticket});
    if (!other.waitForStarted()) {
        QSKIP("no dbus-send here");
    }
    // Its call is answered while this process serves the door's loop.
    QTRY_VERIFY_WITH_TIMEOUT(other.state() == QProcess::NotRunning, 20000);
    QVERIFY(other.exitCode() != 0);
    QVERIFY2(other.readAllStandardError().contains("AccessDenied"), "not refused");
    QDBusMessage meet =
        QDBusMessage::createMethodCall(QString(), kPeerPath, "Tervane.Peer", "Meet");
    meet << ticket;
    QCOMPARE(QDBusConnection::connectToPeer(address, "own").call(meet, QDBus::BlockWithGui).type(),
             QDBusMessage::ReplyMessage);
    QDBusConnection::disconnectFromPeer("own");
    QDBusMessage monitor =
        QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus.Monitoring", "BecomeMonitor");
    monitor << QStringList() << 0u;
    QCOMPARE(QDBusConnection::connectToBus(address_, "monitor").call(monitor).errorName(),
             QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    QDBusConnection::disconnectFromBus("monitor");
}

// One host may hold only so many agents (the setting MostAgentsPerHost); the next is refused
// with a bus error that says so, and one released makes room again. Other hosts are not held.
void tst_Bus::agentsOfOneHostAreLimited() {
    QTemporaryDir settings;
    const QString file = settings.filePath("settings.reg");
    QFile reg(file);
    QVERIFY(reg.open(QIODevice::WriteOnly));
    reg.write(
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvath\\Mensaro\\Settings]\n"
        "\"MostAgentsPerHost\"=\"3\"\n");
    reg.close();
    qputenv("TERVANE_REGISTRY", QFile::encodeName(file));
    const AgentClass& import = *FindAgentClass("Tervane.Import");
    const QDBusConnection greedy = QDBusConnection::connectToBus(address_, "greedy");
    const QDBusMessage create = QDBusMessage::createMethodCall(
        import.progId, FactoryPath(import.progId), "Tervane.ClassFactory", "CreateInstance");
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        const QDBusMessage made = greedy.call(create, QDBus::BlockWithGui);
        QCOMPARE(made.type(), QDBusMessage::ReplyMessage);
        paths << made.arguments().value(0).value<QDBusObjectPath>().path();
    }
    const QDBusMessage refused = greedy.call(create, QDBus::BlockWithGui);
    QCOMPARE(refused.errorName(), QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded"));
    QVERIFY2(refused.errorMessage().contains("at most 3 agents"),
             qPrintable(refused.errorMessage()));
    // Another host is not held by this one's agents.
    QCOMPARE(
        QDBusConnection::connectToBus(address_, "host").call(create, QDBus::BlockWithGui).type(),
        QDBusMessage::ReplyMessage);
    const QDBusMessage released = greedy.call(
        QDBusMessage::createMethodCall(import.progId, paths[0], "Tervane.Unknown", "Release"),
        QDBus::BlockWithGui);
    QVERIFY2(released.type() == QDBusMessage::ReplyMessage,
             qPrintable(paths[0] + u' ' + released.errorMessage()));
    QTRY_COMPARE(server_->LiveAgents(), 3);
    QCOMPARE(greedy.call(create, QDBus::BlockWithGui).type(), QDBusMessage::ReplyMessage);
    qunsetenv("TERVANE_REGISTRY");
    QDBusConnection::disconnectFromBus("greedy");
    QDBusConnection::disconnectFromBus("host");
}

#include "tst_Bus.moc"
