// What the agent, its form and the host add to one played-back instruction: a conversion of
// a one-point file, so that the file work itself is negligible.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>

#include "CmmHost.h"
#include "StatusWindow.h"
#include "frmOutputTo.h"

namespace {

using namespace tervane;

void BM_PlayOutputToInstruction(benchmark::State& state) {
    const QString dir = QDir::temp().filePath(QStringLiteral("tervane-hostbench-%1").arg(getpid()));
    QDir().mkpath(dir);
    const QString input = dir + QStringLiteral("/in.csv");
    QFile file(input);
    file.open(QIODevice::WriteOnly);
    file.write("1,2,3\r\n");
    file.close();
    const QString commandLine = input + QStringLiteral(" /M,") + dir + QStringLiteral("/out.csv");

    CmmHost host(HostOptions{});
    QtFileUi fileUi;
    const ScopedServices services(host.ProgramServices(fileUi));
    for (auto _ : state) {
        host.RunAgent(QStringLiteral("Tervane.OutputTo"), commandLine);
    }
    if (host.Errors() != 0) {
        state.SkipWithError("an instruction reported an error");
    }
    QDir(dir).removeRecursively();
}
BENCHMARK(BM_PlayOutputToInstruction)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
