// One host command's round trip over a private session bus: the agent posts it to the host
// (CommandPost) and the host completes it (CommandComplete), each a bus call. Server and host
// are two connections of this process, as in the bus tests.
#include <benchmark/benchmark.h>

#include <QDBusConnection>
#include <QProcess>

#include "Agent.h"
#include "AgentFactory.h"
#include "AgentServer.h"
#include "CommandForm.h"
#include "HostBus.h"
#include "QtBenchmarks.h"
#include "Services.h"

using namespace tervane;

namespace {

class KeepForm : public CommandForm {
public:
    using CommandForm::CommandForm;
    void Start(tervane::Agent* owner, const QString& line) override {
        KeepAgent(owner, line);
        last = this;
    }
    static inline QPointer<KeepForm> last;
};

// Completes every command from its own CommandPost, over the bus.
class InlineHost : public IHostContext {
public:
    int32_t Language() override { return 1033; }
    QVariant CommonDataProcess() override { return 1; }
    QVariant CommonDataHandle() override { return 1; }
    int32_t CommandPost(const QString&, bool, bool) override {
        agent->CommandComplete(++id);
        return id;
    }
    void CommandAbort(int32_t&) override {}
    void AgentComplete(bool) override {}
    void InstructionAccumulator(const QVariantList&) override {}
    QString MachineKey() override { return {}; }
    QString UserKey() override { return {}; }
    RemoteAgent* agent = nullptr;
    int32_t id = 0;
};

class NoCommonData : public ICommonData {
public:
    bool Initialize(const QVariant&, const QVariant&) override { return true; }
    bool Inches() override { return false; }
    double s7() override { return 0; }
};

// state.range(0): 1 drives the agent over a direct connection, 0 over the bus.
void BM_CommandRoundTrip(benchmark::State& state) {
    QProcess daemon;
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    if (!daemon.waitForStarted() || !daemon.waitForReadyRead()) {
        state.SkipWithError("dbus-daemon did not start");
        return;
    }
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    {
        AgentServer server(QDBusConnection::connectToBus(address, "server"));
        QString error;
        server.Start(&error);
        RegisterForm("Import", [](const Services& s) { return new KeepForm(s); });
        const QDBusConnection hostBus = QDBusConnection::connectToBus(address, "host");
        HostBusExports exports(hostBus, [] { return std::make_shared<NoCommonData>(); });
        auto host = std::make_shared<InlineHost>();
        std::unique_ptr<RemoteAgent> agent = RemoteAgent::Create(
            hostBus, *FindAgentClass("Tervane.Import"), state.range(0) != 0 ? &exports : nullptr);
        host->agent = agent.get();
        agent->Initialize(exports.BusName(), exports.Export(host), QString());
        tervane::Agent* local = KeepForm::last->Agent;
        for (auto _ : state) {
            benchmark::DoNotOptimize(local->InternalSendCommand(QStringLiteral("BM 1,2,3")));
        }
        agent->Terminate();
        agent.reset();
    }
    QDBusConnection::disconnectFromBus("server");
    QDBusConnection::disconnectFromBus("host");
    daemon.kill();
    daemon.waitForFinished();
}
BENCHMARK(BM_CommandRoundTrip)
    ->ArgName("direct")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    RunQtBenchmarks(argc, argv);
    return 0;
}
