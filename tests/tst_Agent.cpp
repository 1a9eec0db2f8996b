/*
 * Drives agents through their life in one process, against a fake host and a fake command window,
 * and checks what reaches each side. Before a test, init registers the fake window for the agent
 * classes and a factory for the common data. A test then creates an agent, scripts how the host
 * reacts to a posted command, and sends one. The outcome is read from the host's call list, the
 * window's static counters and the collected messages. Agents are deleted through Qt's deferred
 * deletion, so cleanup has to run those events before it can check that nothing is left.
 */
#include <QtTest>

#include "Agent.h"
#include "AgentFactory.h"
#include "CommandForm.h"
#include "FakeHost.h"
#include "MessageBox.h"
#include "Services.h"
#include "StringRes.h"

using namespace tervane;
using test::FakeHost;

namespace {

// A command window as the agents see it: its unload ends the command, as every form's does.
class FakeForm : public CommandForm {
public:
    using CommandForm::CommandForm;
    // The agent is stored before Common() is called, because that call may throw: the unload that
    // follows can then still report to the agent.
    void Start(tervane::Agent* owner, const QString& line) override {
        agent = owner;
        commandLine = line;
        ++starts;
        if (readCommon) {
            agent->Common();
        }
    }
    // Calls back into the agent that is unloading it, so Terminate is re-entered from here. The
    // null check covers a window that outlives its agent or was never started.
    void OnUnload() override {
        ++unloads;
        if (agent) {
            agent->InternalTerminate();
        }
    }

    QPointer<tervane::Agent> agent;
    QString commandLine;
    // Static, since the agent creates the window and it may be deleted before a test reads the
    // counts; init sets them back to zero.
    static inline int starts = 0;
    static inline int unloads = 0;
    // Makes Start ask for the common data, which lets a test raise an error in the middle of
    // Initialize.
    static inline bool readCommon = false;
};

}  // namespace

class tst_Agent : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds these slots by name: init and cleanup run around each test function and each
    // data row, and a slot ending in _data supplies the rows of its namesake.
    void init();
    void cleanup();
    void classTable_data();
    void classTable();
    void initializeOpensFormAndReturnsMinusOne();
    void sendCompletedInsideCommandPost();
    void sendCompletedLater();
    void terminateDuringWait();
    void internalTerminateDuringWait();
    void cancelDuringWaitAndWithNothingPending();
    void releaseDuringWaitDeletesAfterTheWait();
    void hostErrorInCommandPostIsShown();
    void accumulatorAfterTerminateReachesNobody();
    void accumulatorMissingOnExploreAndFileViewer();
    void commonRefusedIsTriedAgain();
    void languageErrorIsRaisedUnchangedWithoutForm();
    void commonCreationErrorDuringStartUnloadsForm();
    void terminateReenteredThroughUnloadRunsOnce();
    void releasedWithoutTerminateClosesWindow();
    void failingAgentCompleteTerminates();

private:
    // Returns null for a progId that has no class. The result of Initialize is dropped and its
    // HostError passes through, so tests about either call Initialize themselves.
    Agent* Start(const QString& progId, const QString& commandLine = QString());

    // Shared with the agent, so the recorded calls can still be read after the agent has dropped
    // its context.
    std::shared_ptr<FakeHost> host;
    // Does not own the agent: Release leads to its deletion, and the pointer then turns null.
    QPointer<tervane::Agent> agent;
    QStringList messages;
    // Counts requests to the factory, including those that give nothing.
    int commonCreations = 0;
    bool commonCreatable = true;
};

void tst_Agent::init() {
    FakeForm::starts = FakeForm::unloads = 0;
    FakeForm::readCommon = false;
    host = std::make_shared<FakeHost>();
    messages.clear();
    commonCreations = 0;
    commonCreatable = true;
    for (const AgentClass& c : AgentClasses()) {
        RegisterForm(c.className, [](const Services& s) { return new FakeForm(s); });
    }
    // The lambda reads host and commonCreatable when it is called, not now, so a test can change
    // them after init.
    RegisterCommonDataFactory(kCommonDataProgId, [this]() -> std::shared_ptr<ICommonData> {
        ++commonCreations;
        return commonCreatable ? host->common : nullptr;
    });
    // Texts are collected instead of shown, so no message window waits for a user.
    SetMessagePresenter([this](const QString& text, int, const QString&) {
        messages << text;
        return 1;
    });
}

void tst_Agent::cleanup() {
    if (agent) {
        agent->Release();
    }
    // The agent's deletion unloads its form, whose own deletion follows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A leftover agent or window fails the test that left it, not a later one.
    QVERIFY(agent.isNull());
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    SetMessagePresenter(nullptr);
}

Agent* tst_Agent::Start(const QString& progId, const QString& commandLine) {
    agent = CreateAgent(progId);
    if (agent) {
        agent->Initialize(host, commandLine);
    }
    return agent;
}

void tst_Agent::classTable_data() {
    QTest::addColumn<QString>("progId");
    // Kept apart from the progId because the two need not match: the OutputTo row expects
    // Tervane.OuputTo.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("accumulator");
    QTest::newRow("Explore") << "Tervane.Explore"
                             << "Tervane.Explore" << false << false;
    QTest::newRow("Import") << "Tervane.Import"
                            << "Tervane.Import" << true << true;
    QTest::newRow("Merge") << "Tervane.Merge"
                           << "Tervane.Merge" << true << true;
    QTest::newRow("OutputTo") << "Tervane.OutputTo"
                              << "Tervane.OuputTo" << true << true;
    QTest::newRow("FileViewer") << "Tervane.FileViewer"
                                << "Tervane.FileViewer" << true << false;
}

void tst_Agent::classTable() {
    QFETCH(QString, progId);
    QFETCH(QString, name);
    QFETCH(bool, help);
    QFETCH(bool, accumulator);
    QVERIFY(Start(progId, QStringLiteral("x")));
    QCOMPARE(agent->Name(), name);
    QCOMPARE(agent->Class().setsUpHelp, help);
    QCOMPARE(agent->Class().hasLoadAccumulator, accumulator);
    // Language is read once: the help follows the language the texts resolved to.
    QCOMPARE(host->calls.count(QStringLiteral("Language")), 1);
    // An unknown progId gives null rather than an error. The result is not stored in agent, which
    // cleanup still needs for the agent started above.
    QVERIFY(CreateAgent(QStringLiteral("Tervane.Nothing")) == nullptr);
}

void tst_Agent::initializeOpensFormAndReturnsMinusOne() {
    // Created without the Start helper, so that the state before Initialize and its return value
    // can be checked.
    agent = CreateAgent(QStringLiteral("Tervane.OutputTo"));
    QCOMPARE(agent->IsActive(), false);
    QCOMPARE(agent->Initialize(host, QStringLiteral("a,b")), int16_t{-1});
    QCOMPARE(agent->IsActive(), true);
    QCOMPARE(FakeForm::starts, 1);
    // The cast holds because init registered FakeForm for the agent classes.
    QCOMPARE(static_cast<FakeForm*>(agent->Form())->commandLine, QStringLiteral("a,b"));
    QCOMPARE(agent->MachineKey(), QStringLiteral("machine"));
    QCOMPARE(agent->Context(), std::static_pointer_cast<IHostContext>(host));
    QVERIFY(!GetResString(124168).isEmpty());  // the texts are ready

    agent->Terminate();
    QCOMPARE(agent->IsActive(), false);
    QCOMPARE(FakeForm::unloads, 1);
    QVERIFY(GetResString(124168).isEmpty());  // released
    QVERIFY(!agent->InternalSendCommand(QStringLiteral("PR")));
    QVERIFY(agent->Context() == nullptr);
    // Without a context a send just returns false, while reading a host property raises. The
    // explicit catch is there to check the error number.
    try {
        agent->MachineKey();
        QFAIL("MachineKey without a host context must raise");
    } catch (const HostError& e) {
        QCOMPARE(e.number, int32_t{kErrObjectNotSet});
    }
}

void tst_Agent::sendCompletedInsideCommandPost() {
    Start(QStringLiteral("Tervane.Import"), QStringLiteral("x"));
    host->CompleteInline(agent);
    QVERIFY(agent->InternalSendCommand(QStringLiteral("PR")));
    QVERIFY(!agent->CommandPending());
    // CommandPost being the last call shows that no abort followed the early completion.
    QCOMPARE(host->calls.last(), QStringLiteral("CommandPost PR -> 1"));
}

void tst_Agent::sendCompletedLater() {
    Start(QStringLiteral("Tervane.Import"), QStringLiteral("x"));
    host->CompleteLater(agent);
    bool pendingWhileWaiting = false;
    // A zero timer fires only from an event loop, so a true flag proves that the send runs one
    // while it waits.
    QTimer::singleShot(0, [&] { pendingWhileWaiting = agent->CommandPending(); });
    QVERIFY(agent->InternalSendCommand(QStringLiteral("BM 1,2,3")));
    QVERIFY(pendingWhileWaiting);
    QVERIFY(!agent->CommandPending());
}

void tst_Agent::terminateDuringWait() {
    Start(QStringLiteral("Tervane.Merge"), QStringLiteral("x"));
    // Starts at -1 so that a callback that never ran cannot pass for the expected 0.
    int unloadsDuringTerminate = -1;
    bool contextDropped = false;
    host->OnPostLater([&] {
        agent->Terminate();
        unloadsDuringTerminate = FakeForm::unloads;
        contextDropped = agent->Context() == nullptr;
        // Sent after the context is gone, so it must vanish without an error; the empty
        // instruction list below confirms it.
        agent->InternalLoadAccumulator(QVariantList{2, QStringLiteral("AG late")});
    });
    QVERIFY(!agent->InternalSendCommand(QStringLiteral("PR")));
    QCOMPARE(unloadsDuringTerminate, 0);  // the form goes when the wait ends
    QVERIFY(contextDropped);
    QCOMPARE(FakeForm::unloads, 1);
    QVERIFY(!agent->IsActive());
    // No abort, no completion: the host context was gone.
    QCOMPARE(host->calls.filter(QStringLiteral("CommandPost")).size(), 1);
    QVERIFY(host->calls.filter(QStringLiteral("CommandAbort")).isEmpty());
    QVERIFY(host->calls.filter(QStringLiteral("AgentComplete")).isEmpty());
    QVERIFY(host->instructions.isEmpty());
}

void tst_Agent::internalTerminateDuringWait() {
    Start(QStringLiteral("Tervane.OutputTo"), QStringLiteral("x"));
    // Unlike Terminate, this keeps the context: the pending command is aborted first, then the end
    // is reported to the host, and the agent stays active.
    host->OnPostLater([&] { agent->InternalTerminate(); });
    QVERIFY(!agent->InternalSendCommand(QStringLiteral("PR")));
    // Cutting the list at the CommandPost drops the start-up calls and compares the rest exactly,
    // so an extra call at the end fails too.
    QCOMPARE(host->calls.mid(host->calls.indexOf(QStringLiteral("CommandPost PR -> 1"))),
             (QStringList{QStringLiteral("CommandPost PR -> 1"), QStringLiteral("CommandAbort 1"),
                          QStringLiteral("AgentComplete false")}));
    QVERIFY(agent->IsActive());  // the host ends it
}

void tst_Agent::cancelDuringWaitAndWithNothingPending() {
    Start(QStringLiteral("Tervane.Import"), QStringLiteral("x"));
    agent->InternalCancelCommand();  // nothing pending: not remembered
    host->OnPostLater([&] { agent->InternalCancelCommand(); });
    QVERIFY(!agent->InternalSendCommand(QStringLiteral("BM 1,2,3")));
    QVERIFY(host->calls.contains(QStringLiteral("CommandAbort 1")));
    QVERIFY(agent->IsActive());
    // A cancel affects only the command that was waiting: the next send completes and returns
    // true.
    host->CompleteLater(agent);
    QVERIFY(agent->InternalSendCommand(QStringLiteral("BM 4,5,6")));
    QVERIFY(host->calls.filter(QStringLiteral("AgentComplete")).isEmpty());
}

void tst_Agent::releaseDuringWaitDeletesAfterTheWait() {
    Start(QStringLiteral("Tervane.OutputTo"), QStringLiteral("x"));
    QPointer<Agent> watched = agent;
    bool aliveAfterRelease = false;
    host->OnPostLater([&] {
        watched->Terminate();
        watched->Release();
        // Runs deferred deletions inside the wait on purpose. The agent must survive them, as its
        // InternalSendCommand is still on the stack and would return into a destroyed object.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        aliveAfterRelease = !watched.isNull();
    });
    QVERIFY(!agent->InternalSendCommand(QStringLiteral("PR")));
    QVERIFY(aliveAfterRelease);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(watched.isNull());
    QCOMPARE(FakeForm::unloads, 1);
}

void tst_Agent::hostErrorInCommandPostIsShown() {
    Start(QStringLiteral("Tervane.Import"), QStringLiteral("x"));
    host->postError = HostError{5, QStringLiteral("Host"), QStringLiteral("Machine not ready")};
    QVERIFY(!agent->InternalSendCommand(QStringLiteral("PR")));
    QVERIFY(!agent->CommandPending());
    // The error is reported, not rethrown: the send returns false, and the message carries the
    // description without the number or source.
    QCOMPARE(messages, QStringList{QStringLiteral("InternalSendError: Machine not ready")});
}

void tst_Agent::accumulatorAfterTerminateReachesNobody() {
    Start(QStringLiteral("Tervane.OutputTo"), QStringLiteral("x"));
    const QVariantList instruction{2, QStringLiteral("AG Tervane.OutputTo a /I,b")};
    agent->InternalLoadAccumulator(instruction);
    agent->SaveInstructions(instruction);
    agent->Terminate();
    agent->InternalLoadAccumulator(instruction);
    agent->SaveInstructions(instruction);
    // Two calls before Terminate are recorded and two after it are dropped silently, hence 2 of 4.
    QCOMPARE(host->instructions.size(), 2);
}

void tst_Agent::accumulatorMissingOnExploreAndFileViewer() {
    for (const QString& progId :
         {QStringLiteral("Tervane.Explore"), QStringLiteral("Tervane.FileViewer")}) {
        Start(progId, QStringLiteral("x"));
        QVERIFY_THROWS_EXCEPTION(
            HostError, agent->InternalLoadAccumulator(QVariantList{2, QStringLiteral("AG")}));
        // Start overwrites the pointer on the next pass, so cleanup could no longer release this
        // agent.
        agent->Release();
    }
    QVERIFY(host->instructions.isEmpty());
}

// A refusal is not remembered: two refused requests make two creations. The third is accepted and
// kept, so the fourth request returns it and the count stays at 3.
void tst_Agent::commonRefusedIsTriedAgain() {
    Start(QStringLiteral("Tervane.Import"), QStringLiteral("x"));
    host->common->accept = false;
    QVERIFY(agent->Common() == nullptr);
    QVERIFY(agent->Common() == nullptr);
    QCOMPARE(commonCreations, 2);
    host->common->accept = true;
    QVERIFY(agent->Common() != nullptr);
    QVERIFY(agent->Common() != nullptr);
    QCOMPARE(commonCreations, 3);
}

void tst_Agent::languageErrorIsRaisedUnchangedWithoutForm() {
    host->languageError =
        HostError{1234, QStringLiteral("Host.Language"), QStringLiteral("No language")};
    agent = CreateAgent(QStringLiteral("Tervane.OutputTo"));
    try {
        agent->Initialize(host, QStringLiteral("x"));
        QFAIL("Initialize must raise the host's error");
    } catch (const HostError& e) {
        QCOMPARE(e.number, 1234);
        QCOMPARE(e.source, QStringLiteral("Host.Language"));
        QCOMPARE(e.description, QStringLiteral("No language"));
    }
    // The language is read before the window opens, so a failure there leaves no window to unload.
    QCOMPARE(FakeForm::starts, 0);
    QVERIFY(!agent->IsActive());
    QVERIFY(agent->Context() == nullptr);
}

void tst_Agent::commonCreationErrorDuringStartUnloadsForm() {
    FakeForm::readCommon = true;
    commonCreatable = false;
    agent = CreateAgent(QStringLiteral("Tervane.Merge"));
    // A factory that gives nothing raises, whereas data that refuses yields null. The window
    // already exists at this point, so it has to be unloaded, and its unload is what reports the
    // end to the host.
    QVERIFY_THROWS_EXCEPTION(HostError, agent->Initialize(host, QStringLiteral("x")));
    QCOMPARE(FakeForm::unloads, 1);
    QCOMPARE(host->calls.filter(QStringLiteral("AgentComplete")),
             QStringList{QStringLiteral("AgentComplete false")});
    QVERIFY(!agent->IsActive());
}

void tst_Agent::terminateReenteredThroughUnloadRunsOnce() {
    Start(QStringLiteral("Tervane.Import"), QStringLiteral("x"));
    agent->Terminate();  // unload -> InternalTerminate -> AgentComplete; the host context is still
                         // held
    QCOMPARE(FakeForm::unloads, 1);
    QCOMPARE(host->completions, 1);
    agent->InternalTerminate();  // without a host context: Terminate again, nothing left to do
    agent->Terminate();
    QCOMPARE(FakeForm::unloads, 1);
    QCOMPARE(host->completions, 1);
}

void tst_Agent::releasedWithoutTerminateClosesWindow() {
    Start(QStringLiteral("Tervane.OutputTo"), QStringLiteral("x"));
    // Taken before the release, because the agent can no longer be asked once it is deleted.
    QPointer<CommandForm> form = agent->Form();
    form->show();
    agent->Release();
    // The first round deletes the agent, which unloads the window; the second round below deletes
    // the window itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(agent.isNull());
    QCOMPARE(FakeForm::unloads, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(form.isNull());
}

void tst_Agent::failingAgentCompleteTerminates() {
    Start(QStringLiteral("Tervane.Import"), QStringLiteral("x"));
    host->completeError = HostError{7, QStringLiteral("Host"), QStringLiteral("gone")};
    // Normally the agent stays active until the host ends it. When reporting the end fails, it
    // cannot count on that and terminates itself.
    agent->InternalTerminate();
    QVERIFY(!agent->IsActive());
    QCOMPARE(FakeForm::unloads, 1);
}

// Supplies main with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_Agent)
#include "tst_Agent.moc"
