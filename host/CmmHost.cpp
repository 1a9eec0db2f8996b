/*
 * Plays the host side for agents: it creates one by program id, gives it a HostContext to call
 * back through, and waits in an event loop until the agent reports that it is complete. RunAgent
 * takes the bus route once ConnectBus has succeeded and otherwise runs the agent in this process,
 * so ConnectBus has to come first where the bus is wanted. On both routes a posted command passes
 * through HostContext::CommandPost to CmmHost::Execute, which changes s7 or appends to a sum file.
 * HostCommonData answers from the same CmmHost, so an agent can read back what its commands
 * changed.
 */
#include "CmmHost.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

#include "Agent.h"
#include "AgentFactory.h"
#include "HostBus.h"
#include "ProgramServices.h"

namespace tervane {
namespace {

QString Bool(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// A file that was not asked for, or did not open, is passed over, so callers need no test of their
// own. The flush hands each line to the system at once, so it can be read while the host still
// runs.
void AppendLine(QFile& file, const QString& line) {
    if (file.isOpen()) {
        file.write(line.toUtf8() + '\n');
        file.flush();
    }
}

}  // namespace

CmmHost::CmmHost(HostOptions options) : options_(std::move(options)) {
    if (!options_.recordFile.isEmpty()) {
        recordFile_.setFileName(options_.recordFile);
        // Append keeps the lines of earlier runs. A failure is reported but does not stop the
        // host; Record then writes nothing.
        if (!recordFile_.open(QIODevice::Append | QIODevice::Text)) {
            std::fprintf(stderr, "tervane-host: cannot open %s: %s\n",
                         qPrintable(options_.recordFile), qPrintable(recordFile_.errorString()));
        }
    }
    if (!options_.summationDir.isEmpty()) {
        // Has to come before the opens below: opening creates a missing file, but not a missing
        // directory.
        QDir().mkpath(options_.summationDir);
        internalSums_.setFileName(
            QDir(options_.summationDir).filePath(QStringLiteral("internal.csv")));
        userSums_.setFileName(QDir(options_.summationDir).filePath(QStringLiteral("user.csv")));
        internalSums_.open(QIODevice::Append);
        userSums_.open(QIODevice::Append);
    }
}

CmmHost::~CmmHost() = default;

// On failure busExports_ stays empty, so later agents run in this process. The error pointer must
// not be null.
bool CmmHost::ConnectBus(QString* error) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        *error = QStringLiteral("no session bus: %1").arg(bus.lastError().message());
        return false;
    }
    busExports_ = std::make_unique<HostBusExports>(
        bus, [this] { return std::make_shared<HostCommonData>(*this); });
    return true;
}

Services CmmHost::ProgramServices(FileUi& fileUi) {
    return tervane::ProgramServices(
        fileUi, !options_.unattended,
        [this](const QString& text, int style, const QString& title) {
            return Message(text, style, title);
        },
        [this] { return std::make_shared<HostCommonData>(*this); });
}

// An icon other than information or question counts as an error, whether or not the run is
// attended. An unattended run prints the text and answers with the style's default button, so it
// cannot block on a window.
int CmmHost::Message(const QString& text, int style, const QString& title) {
    Log(QStringLiteral("host: Message(\"%1\", %2, \"%3\")").arg(text).arg(style).arg(title));
    const int icon = style & kIconMask;
    if (icon != kInformation && icon != kQuestion) {
        CountError();
    }
    if (options_.unattended) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        return DefaultButton(style);
    }
    return ShowMessageWindow(text, style, title);
}

void CmmHost::Log(const QString& line) {
    if (options_.log) {
        std::fprintf(stdout, "%s\n", qPrintable(line));
        std::fflush(stdout);
    }
}

void CmmHost::Execute(const QString& command) {
    if (command == QLatin1String("PR")) {
        s7_ = options_.probeDiameter;
    } else if (command.startsWith(QLatin1String("BM INTERNAL,"))) {
        AppendLine(internalSums_, command.mid(12));
    } else if (command.startsWith(QLatin1String("BM "))) {
        AppendLine(userSums_, command.mid(3));
    }
}

void CmmHost::Record(const QString& instruction) {
    AppendLine(recordFile_, instruction);
}

// False means that no agent could be found or made for the id. A failure after that is reported
// and counted, and still gives true.
bool CmmHost::RunAgent(const QString& progId, const QString& commandLine) {
    return busExports_ ? RunOnBus(progId, commandLine) : RunInProcess(progId, commandLine);
}

void CmmHost::ReportError(const QString& progId, const QString& text) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(progId), qPrintable(text));
    CountError();
}

// False tells the caller not to wait, since an agent that failed to initialize may never report
// completion. Only HostError is caught.
bool CmmHost::Start(const QString& progId, const QString& commandLine,
                    const std::function<void()>& initialize) {
    try {
        Log(QStringLiteral("host: Initialize(\"%1\")").arg(commandLine));
        initialize();
        return true;
    } catch (const HostError& e) {
        ReportError(progId, e.Text());
        return false;
    }
}

bool CmmHost::RunInProcess(const QString& progId, const QString& commandLine) {
    // The pointer turns null if the agent is deleted while the loop runs, hence the tests before
    // each later use.
    QPointer<Agent> agent = CreateAgent(progId);
    if (!agent) {
        return false;
    }
    Log(QStringLiteral("host: create %1").arg(progId));
    auto context = std::make_shared<HostContext>(*this, agent, [agent](int32_t id) {
        if (agent) {
            agent->CommandComplete(id);
        }
    });
    QEventLoop loop;
    context->onComplete = [&loop] { loop.quit(); };
    const bool started =
        Start(progId, commandLine, [&] { agent->Initialize(context, commandLine); });
    // An agent may complete inside Initialize. The quit then has no effect, because the loop is
    // not running yet, and entering it afterwards would wait forever.
    if (started && !context->Completed()) {
        loop.exec();
    }
    if (agent) {
        Log(QStringLiteral("host: Terminate"));
        agent->Terminate();
        agent->Release();
    }
    // The callback refers to the local loop, while an agent may hold the shared context for
    // longer.
    context->onComplete = nullptr;
    // Let the agent and its window go before the next instruction; a window unloaded by the
    // agent's deletion is deleted in the second round.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

bool CmmHost::RunOnBus(const QString& progId, const QString& commandLine) {
    const AgentClass* agentClass = FindAgentClass(progId);
    if (!agentClass) {
        return false;
    }
    Log(QStringLiteral("host: create %1").arg(progId));
    const QDBusConnection bus = QDBusConnection::sessionBus();
    std::unique_ptr<RemoteAgent> agent;
    try {
        QString error;
        // Activation starts an installed server; a build tree has its server beside the host.
        if (!EnsureAgentServer(
                bus, progId,
                QCoreApplication::applicationDirPath() + QStringLiteral("/tervane-server"),
                std::chrono::seconds(10), &error)) {
            // Thrown so that a server that did not start is reported and counted by the same
            // handler as a failed Create.
            throw HostError{kErrCannotCreateObject, progId, error};
        }
        // Met on the bus, then driven over a direct connection: a command posts to the host
        // for every point, and the bus daemon would carry each call twice.
        agent = RemoteAgent::Create(bus, *agentClass, busExports_.get());
    } catch (const HostError& e) {
        ReportError(progId, e.Text());
        return true;
    }
    RemoteAgent* remote = agent.get();
    // Called from the event loop, which an exception must not pass through. A failure here is
    // printed but not counted, and does not end the wait.
    auto context = std::make_shared<HostContext>(*this, remote, [remote, this](int32_t id) {
        try {
            remote->CommandComplete(id);
        } catch (const HostError& e) {
            std::fprintf(stderr, "host: CommandComplete: %s\n", qPrintable(e.Text()));
        }
    });
    // Exported before Initialize, which hands this path to the agent for its calls back.
    const QString contextPath = busExports_->Export(context);
    QEventLoop loop;
    context->onComplete = [&loop] { loop.quit(); };
    bool serverGone = false;
    QObject::connect(remote, &RemoteAgent::serverGone, &loop, [&] {
        serverGone = true;
        loop.quit();
    });
    const bool started = Start(progId, commandLine, [&] {
        agent->Initialize(busExports_->BusName(), contextPath, commandLine);
    });
    // The server may also leave during Initialize, when quitting the loop has no effect yet.
    if (started && !context->Completed() && !serverGone) {
        loop.exec();
    }
    if (serverGone) {
        ReportError(progId,
                    QStringLiteral("the server left the bus before the command was complete"));
    } else {
        Log(QStringLiteral("host: Terminate"));
        try {
            agent->Terminate();
        } catch (const HostError& e) {
            ReportError(progId, QStringLiteral("Terminate: ") + e.Text());
        }
    }
    context->onComplete = nullptr;
    agent.reset();  // lets go of the agent
    busExports_->Withdraw(contextPath);
    return true;
}

HostContext::HostContext(CmmHost& host, QObject* agent, std::function<void(int32_t)> complete)
    : host_(host), agent_(agent), complete_(std::move(complete)) {}

void HostContext::Complete(int32_t id) {
    if (agent_ && complete_) {
        complete_(id);
    }
}

int32_t HostContext::Message(const QString& text, int32_t style, const QString& title) {
    return host_.Message(text, style, title);
}

void HostContext::Note(const QString& text) {
    host_.Log(QStringLiteral("host: Note:\n  ") +
              QString(text).replace(u'\n', QStringLiteral("\n  ")));
}

int32_t HostContext::Language() {
    host_.Log(QStringLiteral("host: Language -> %1").arg(host_.Options().language));
    return host_.Options().language;
}

QVariant HostContext::CommonDataProcess() {
    host_.Log(QStringLiteral("host: CommonDataProcess"));
    return QCoreApplication::applicationPid();
}

QVariant HostContext::CommonDataHandle() {
    host_.Log(QStringLiteral("host: CommonDataHandle"));
    return 1;
}

// The command takes effect before its completion is reported. With completeInline the agent hears
// of the completion before this call has returned the id to it.
int32_t HostContext::CommandPost(const QString& command, bool flag1, bool flag2) {
    const int32_t id = nextCommandId_++;
    host_.Log(QStringLiteral("host: CommandPost(\"%1\", %2, %3) -> %4")
                  .arg(command, Bool(flag1), Bool(flag2))
                  .arg(id));
    host_.Execute(command);
    if (host_.Options().completeInline) {
        Complete(id);
    } else {
        // The machine answers later, from the event loop.
        QTimer::singleShot(0, agent_.data(), [agent = agent_, complete = complete_, id] {
            if (agent && complete) {
                complete(id);
            }
        });
    }
    return id;
}

// A command has already taken effect when CommandPost returns, so nothing is undone, and commandId
// keeps its value.
void HostContext::CommandAbort(int32_t& commandId) {
    host_.Log(QStringLiteral("host: CommandAbort(%1)").arg(commandId));
}

void HostContext::AgentComplete(bool flag) {
    host_.Log(QStringLiteral("host: AgentComplete(%1)").arg(Bool(flag)));
    // Set before the callback, so that a completion during Initialize, before the loop runs, is
    // still seen by the test that guards the wait.
    completed_ = true;
    if (onComplete) {
        onComplete();
    }
}

// Element 0 is only logged; element 1 is the text recorded. A list that is too short gives 0 and
// an empty text instead of failing.
void HostContext::InstructionAccumulator(const QVariantList& instruction) {
    const QString text = instruction.value(1).toString();
    host_.Log(QStringLiteral("host: InstructionAccumulator(%1, \"%2\")")
                  .arg(instruction.value(0).toInt())
                  .arg(text));
    host_.Record(text);
}

QString HostContext::MachineKey() {
    return QStringLiteral("TERVANE-HOST");
}

QString HostContext::UserKey() {
    return QStringLiteral("operator");
}

// Accepts whatever it is given, including the process id and the 1 that HostContext hands out;
// both are only logged.
bool HostCommonData::Initialize(const QVariant& process, const QVariant& handle) {
    host_.Log(QStringLiteral("common: Initialize(%1, %2) -> true")
                  .arg(process.toString(), handle.toString()));
    return true;
}

bool HostCommonData::Inches() {
    host_.Log(QStringLiteral("common: Inches -> %1").arg(Bool(host_.Options().inches)));
    return host_.Options().inches;
}

double HostCommonData::s7() {
    host_.Log(QStringLiteral("common: s7 -> %1").arg(host_.s7()));
    return host_.s7();
}

}  // namespace tervane
