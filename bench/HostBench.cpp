// What the agent, its form and the host add to one played-back instruction: a conversion of
// a one-point file, so that the file work itself is negligible; and to each point an import
// sends, against reading the same file alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "CmmHost.h"
#include "FormatTable.h"
#include "PointSet.h"
#include "QtBenchmarks.h"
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

constexpr int kImportPoints = 100000;

// A CSV file of `kImportPoints` full-precision points in a fresh folder.
QString ImportFile() {
    static const QString path = [] {
        const QString dir =
            QDir::temp().filePath(QStringLiteral("tervane-hostbench-import-%1").arg(getpid()));
        QDir().mkpath(dir);
        QFile file(dir + QStringLiteral("/points.csv"));
        file.open(QIODevice::WriteOnly);
        for (int i = 0; i < kImportPoints; ++i) {
            file.write(QByteArray::number(i * 0.0173, 'g', 15) + ',' +
                       QByteArray::number(-i * 0.31, 'g', 15) + ",12.5\r\n");
        }
        return file.fileName();
    }();
    return path;
}

// Every point of the file posted to the host as "BM x,y,z", each completed from the event
// loop before the next goes.
void BM_PlayImport(benchmark::State& state) {
    const QString commandLine = ImportFile() + QStringLiteral(" /M,USER");
    CmmHost host(HostOptions{});
    QtFileUi fileUi;
    const ScopedServices services(host.ProgramServices(fileUi));
    for (auto _ : state) {
        host.RunAgent(QStringLiteral("Tervane.Import"), commandLine);
    }
    if (host.Errors() != 0 || Scan().PointCount != kImportPoints) {
        state.SkipWithError("the import did not read every point");
    }
    state.SetItemsProcessed(state.iterations() * kImportPoints);
}
BENCHMARK(BM_PlayImport)->Unit(benchmark::kMillisecond)->UseRealTime();

// The read alone, which the import does before it sends.
void BM_ReadImportFile(benchmark::State& state) {
    const std::string path = ImportFile().toStdString();
    for (auto _ : state) {
        ReadByExtension({.path = path}, DefaultFileContext());
    }
    state.SetItemsProcessed(state.iterations() * kImportPoints);
}
BENCHMARK(BM_ReadImportFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    RunQtBenchmarks(argc, argv);
    QDir(QFileInfo(ImportFile()).absolutePath()).removeRecursively();
    return 0;
}
