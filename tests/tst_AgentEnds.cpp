// Agents that their host ends at any moment, over a private session bus with the server, the real
// command windows and the hosts in this process: inside each call the agent makes to its host,
// and while each of its modal windows is open. The agent ends cleanly, its windows close, and the
// server goes on serving: a second agent converts a file afterwards.
#include <QDBusConnection>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QtTest>

#include <fstream>

#include "AgentClasses.h"
#include "AgentServer.h"
#include "CommandForms.h"
#include "HostBus.h"
#include "MessageBox.h"
#include "PointSet.h"
#include "PrivateBus.h"
#include "Services.h"
#include "StatusWindow.h"
#include "ViewerForms.h"
#include "frmFileViewer.h"
#include "frmFind.h"
#include "frmOutputTo.h"
#include "frmUnits.h"

using namespace tervane;

namespace {

// A host whose every call, its common data's included, first runs `hook` with the call's name.
class HookedHost : public IHostContext {
public:
    int32_t Language() override {
        Called("Language");
        return 1033;
    }
    QVariant CommonDataProcess() override {
        Called("CommonDataProcess");
        return 17;
    }
    QVariant CommonDataHandle() override {
        Called("CommonDataHandle");
        return 42;
    }
    int32_t CommandPost(const QString&, bool, bool) override {
        Called("CommandPost");
        const int32_t id = ++lastId;
        // Completed from the loop, as a host does once the machine has done it.
        QTimer::singleShot(0, [agent = remote, id] {
            if (agent) {
                try {
                    agent->CommandComplete(id);
                } catch (const HostError&) {
                }
            }
        });
        return id;
    }
    void CommandAbort(int32_t&) override { Called("CommandAbort"); }
    void AgentComplete(bool) override {
        Called("AgentComplete");
        completed = true;
    }
    void InstructionAccumulator(const QVariantList&) override { Called("InstructionAccumulator"); }
    QString MachineKey() override {
        Called("MachineKey");
        return QStringLiteral("machine");
    }
    QString UserKey() override {
        Called("UserKey");
        return QStringLiteral("user");
    }
    QString WorkingDirectory() override {
        Called("WorkingDirectory");
        return folder;
    }

    void Called(const QString& name) {
        calls << name;
        if (hook) {
            hook(name);
        }
    }

    std::function<void(const QString&)> hook;
    QPointer<RemoteAgent> remote;
    QStringList calls;
    QString folder;
    bool completed = false;
    int32_t lastId = 0;
};

class HookedCommon : public ICommonData {
public:
    explicit HookedCommon(std::shared_ptr<HookedHost> host) : host_(std::move(host)) {}
    bool Initialize(const QVariant&, const QVariant&) override {
        host_->Called("CommonData.Initialize");
        return true;
    }
    bool Inches() override {
        host_->Called("CommonData.Inches");
        return false;
    }
    double s7() override {
        host_->Called("CommonData.s7");
        return 2;
    }

private:
    std::shared_ptr<HookedHost> host_;
};

enum class Ending { Terminate, Release, Disconnect };

}  // namespace
Q_DECLARE_METATYPE(Ending)
namespace {

// One host on a connection of its own, so that it can leave the bus.
struct Host {
    Host(const QString& address, const QString& connectionName)
        : name(connectionName), connection(QDBusConnection::connectToBus(address, connectionName)) {
        exports = std::make_unique<HostBusExports>(
            *connection, [h = context] { return std::make_shared<HookedCommon>(h); });
    }
    ~Host() {
        agent.reset();
        exports.reset();
        connection.reset();
        QDBusConnection::disconnectFromBus(name);
    }
    // Creates an agent of `progId` and starts it with `commandLine`; a HostError of the start
    // counts as an answer, not a failure.
    bool Start(const QString& progId, const QString& commandLine) {
        try {
            agent = RemoteAgent::Create(*connection, *FindAgentClass(progId));
            context->remote = agent.get();
            agent->Initialize(exports->BusName(), exports->Export(context), commandLine);
        } catch (const HostError& e) {
            error = e.Text();
        }
        return agent != nullptr;
    }
    void End(Ending how) {
        try {
            switch (how) {
                case Ending::Terminate:
                    agent->Terminate();
                    break;
                case Ending::Release:
                    agent->Release();
                    break;
                case Ending::Disconnect:
                    // Every reference to the connection goes, so that it closes.
                    agent->Abandon();
                    agent.reset();
                    exports.reset();
                    connection.reset();
                    QDBusConnection::disconnectFromBus(name);
                    break;
            }
        } catch (const HostError&) {
        }
        ended = true;
    }

    QString name;
    std::optional<QDBusConnection> connection;
    std::shared_ptr<HookedHost> context = std::make_shared<HookedHost>();
    std::unique_ptr<HostBusExports> exports;
    std::unique_ptr<RemoteAgent> agent;
    QString error;
    bool ended = false;
};

template <typename Window>
Window* Shown() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

QStringList VisibleWindows() {
    QStringList shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            shown << QString::fromLatin1(widget->metaObject()->className());
        }
    }
    return shown;
}

}  // namespace

class tst_AgentEnds : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void endedInsideEachCallToTheHost_data();
    void endedInsideEachCallToTheHost();
    void endedWhileAModalWindowIsOpen_data();
    void endedWhileAModalWindowIsOpen();
    void endedDuringALongRead_data();
    void endedDuringALongRead();

private:
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // A fresh agent on the same server converts a file: the server still serves.
    void SecondAgentConverts();
    // The host's agent and its windows gone from the server.
    void AllGone();

    test::PrivateBus bus_;
    std::unique_ptr<AgentServer> server_;
    QTemporaryDir dir_;
    QtFileUi fileUi_;
    UnitsDialog unitsDialog_;
    std::optional<ScopedServices> services_;
    QStringList messages_;
    int hosts_ = 0;
};

void tst_AgentEnds::initTestCase() {
    if (!bus_.Start()) {
        QSKIP("dbus-daemon cannot start here");
    }
    const QDBusConnection serverBus = QDBusConnection::connectToBus(bus_.Address(), "server");
    server_ = std::make_unique<AgentServer>(serverBus);
    QString error;
    QVERIFY2(server_->Start(&error), qPrintable(error));
    std::ofstream(Path("scan.csv").toStdString()) << "1.5,-2,0.25\n10,20,30\n";
    std::ofstream(Path("text.txt").toStdString()) << "a line of text\n";
    Services services;
    services.fileUi = &fileUi_;
    services.unitsQuestion = &unitsDialog_;
    services.forms = CommandForms();
    services.forms.insert(ViewerForms());
    services_.emplace(std::move(services));
}

void tst_AgentEnds::cleanupTestCase() {
    QTRY_COMPARE(server_->LiveAgents(), 0);
    services_.reset();
    server_.reset();
    QDBusConnection::disconnectFromBus("server");
}

void tst_AgentEnds::AllGone() {
    QTRY_COMPARE(server_->LiveAgents(), 0);
    QTRY_COMPARE(VisibleWindows(), QStringList());
    QTRY_VERIFY(!frmFind::Current());
}

void tst_AgentEnds::SecondAgentConverts() {
    const QString output = Path(QStringLiteral("second-%1.igs").arg(hosts_));
    Host host(bus_.Address(), QStringLiteral("host%1").arg(++hosts_));
    QVERIFY(host.Start(QStringLiteral("Tervane.OutputTo"), Path("scan.csv") + " /M," + output));
    QVERIFY2(host.error.isEmpty(), qPrintable(host.error));
    QTRY_VERIFY(host.context->completed);
    QVERIFY(QFileInfo(output).size() > 0);
}

void tst_AgentEnds::endedInsideEachCallToTheHost_data() {
    QTest::addColumn<int>("call");  // the call that ends the agent, from 1
    QTest::addColumn<Ending>("how");
    // A playback that calls the host at every step it can: language, folder, common data, a
    // host command (the probe, for IQ-ASCII), the end.
    for (int call = 1; call <= 10; ++call) {
        QTest::addRow("call %d, Terminate", call) << call << Ending::Terminate;
        QTest::addRow("call %d, Release", call) << call << Ending::Release;
    }
}

void tst_AgentEnds::endedInsideEachCallToTheHost() {
    QFETCH(int, call);
    QFETCH(Ending, how);
    // Messages go to a list: the agent may report what its ended host no longer answers.
    SetMessagePresenter([this](const QString& text, int, const QString&) {
        messages_ << text;
        return 1;
    });
    const QString commandLine = Path("scan.csv") + " /M," + Path("ended.dat");
    {
        Host host(bus_.Address(), QStringLiteral("host%1").arg(++hosts_));
        int count = 0;
        QString endedIn;
        host.context->hook = [&](const QString& name) {
            if (++count == call && !host.ended) {
                endedIn = name;
                host.End(how);
            }
        };
        QVERIFY(host.Start(QStringLiteral("Tervane.OutputTo"), commandLine));
        QTRY_VERIFY(host.context->completed || host.ended);
        host.context->hook = nullptr;
        if (!host.ended) {
            QFAIL(qPrintable(QStringLiteral("the command made only %1 calls to its host: %2")
                                 .arg(count)
                                 .arg(host.context->calls.join(u' '))));
        }
        qInfo("ended inside %s", qPrintable(endedIn));
    }
    AllGone();
    SetMessagePresenter(nullptr);
    SecondAgentConverts();
}

void tst_AgentEnds::endedWhileAModalWindowIsOpen_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<Ending>("how");
    for (const char* window :
         {"viewer's open dialog", "viewer's print dialog", "find dialog", "find's message box",
          "browse dialog", "units question", "message box"}) {
        QTest::addRow("%s, Terminate", window) << window << Ending::Terminate;
        QTest::addRow("%s, Release", window) << window << Ending::Release;
        QTest::addRow("%s, host leaves", window) << window << Ending::Disconnect;
    }
}

void tst_AgentEnds::endedWhileAModalWindowIsOpen() {
    QFETCH(QString, window);
    QFETCH(Ending, how);
    const bool viewer = window.startsWith(QLatin1String("viewer")) || window.startsWith("find");
    {
        Host host(bus_.Address(), QStringLiteral("host%1").arg(++hosts_));
        QVERIFY(host.Start(
            viewer ? QStringLiteral("Tervane.FileViewer") : QStringLiteral("Tervane.OutputTo"),
            QString()));
        std::function<void()> open;
        std::function<bool()> isOpen;
        if (viewer) {
            QTRY_VERIFY(Shown<frmFileViewer>());
            frmFileViewer* form = Shown<frmFileViewer>();
            QVERIFY(form->OpenFile(Path("text.txt")));
            if (window == QLatin1String("viewer's open dialog")) {
                open = [form] { form->mnuFOpen->trigger(); };
                isOpen = [] {
                    return qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                };
            } else if (window == QLatin1String("viewer's print dialog")) {
                open = [form] { form->mnuFPrint->trigger(); };
                isOpen = [] {
                    return qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
                };
            } else if (window == QLatin1String("find dialog")) {
                open = [form] { form->mnuSFind->trigger(); };
                isOpen = [] { return frmFind::Current() && frmFind::Current()->isVisible(); };
            } else {
                open = [form] {
                    form->mnuSFind->trigger();
                    frmFind::Current()->txtFindWhat->setText(QStringLiteral("nowhere in it"));
                    frmFind::Current()->cmdFindNext->click();
                };
                isOpen = [] {
                    return qobject_cast<frmMessageBox*>(QApplication::activeModalWidget());
                };
            }
        } else {
            QTRY_VERIFY(Shown<frmOutputTo>());
            frmOutputTo* form = Shown<frmOutputTo>();
            if (window == QLatin1String("browse dialog")) {
                open = [form] {
                    form->BrowseTarget = frmOutputTo::BrowseBox::Input;
                    form->cmdBrowse->click();
                };
                isOpen = [] {
                    return qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                };
            } else {
                const bool units = window == QLatin1String("units question");
                open = [form, units, this] {
                    // A missing IGES file fails to read: IGES states its units, so nothing is
                    // asked first.
                    form->txtInput->setText(units ? Path("scan.csv") : Path("missing.igs"));
                    form->txtOutput->setText(Path("modal.igs"));
                    // Enabled by a format chosen in the list, which is not what is tried here.
                    form->cmdOk->setEnabled(true);
                    form->cmdOk->click();
                };
                isOpen = [units] {
                    QWidget* modal = QApplication::activeModalWidget();
                    return units ? qobject_cast<frmUnits*>(modal) != nullptr
                                 : qobject_cast<frmMessageBox*>(modal) != nullptr;
                };
            }
        }
        // The window opens in a loop of its own: the host ends the agent from inside it. Should
        // the window not close, it is closed here after a while, and the test fails instead of
        // waiting for ever.
        bool seen = false;
        QTimer watch;
        QElapsedTimer since;
        since.start();
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!host.ended && isOpen()) {
                seen = true;
                host.End(how);
            } else if (since.elapsed() > 10000) {
                if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    modal->done(QDialog::Rejected);
                }
            }
        });
        watch.start(20);
        QTimer::singleShot(0, open);
        QTRY_VERIFY_WITH_TIMEOUT(host.ended, 12000);
        watch.stop();
        QVERIFY2(seen, "the window never opened");
        QTRY_VERIFY(!isOpen());
    }
    AllGone();
    SecondAgentConverts();
}

void tst_AgentEnds::endedDuringALongRead_data() {
    QTest::addColumn<Ending>("how");
    QTest::addRow("Terminate") << Ending::Terminate;
    QTest::addRow("Release") << Ending::Release;
    QTest::addRow("host leaves") << Ending::Disconnect;
}

// A host that ends its agent while the server reads a long file stops the read there, not at
// the file's end: nothing is written, and the server is free for the next host at once. The
// read runs from the operator's OK, so that the host can also leave the bus meanwhile.
void tst_AgentEnds::endedDuringALongRead() {
    QFETCH(Ending, how);
    constexpr int kPoints = 400'000;
    // A file that states its units: nothing is asked before the read.
    const QString input = Path("long.ply");
    if (!QFileInfo::exists(input)) {
        std::ofstream long_(input.toStdString());
        long_ << "ply\nformat ascii 1.0\ncomment units mm\nelement vertex " << kPoints
              << "\nproperty double x\nproperty double y\nproperty double z\nend_header\n";
        for (int i = 0; i < kPoints; ++i) {
            long_ << i << ".25 -2 0.5\n";
        }
    }
    const QString output = Path("long.igs");
    {
        Host host(bus_.Address(), QStringLiteral("host%1").arg(++hosts_));
        QVERIFY(host.Start(QStringLiteral("Tervane.OutputTo"), QString()));
        QTRY_VERIFY(Shown<frmOutputTo>());
        frmOutputTo* form = Shown<frmOutputTo>();
        form->txtInput->setText(input);
        form->txtOutput->setText(output);
        form->cmdOk->setEnabled(true);
        // Ended as soon as the read has points, from the loop the read serves.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!host.ended && Scan().PointCount > 0) {
                host.End(how);
            }
        });
        watch.start(1);
        QTimer::singleShot(0, form->cmdOk, &QPushButton::click);
        QTRY_VERIFY_WITH_TIMEOUT(host.ended, 20000);
        watch.stop();
    }
    AllGone();
    QVERIFY2(Scan().PointCount < kPoints, "the read ran to the end of the file");
    QVERIFY(!QFileInfo::exists(output));
    SecondAgentConverts();
}

QTEST_MAIN(tst_AgentEnds)
#include "tst_AgentEnds.moc"
