// The file viewer on a scan file of 5 million lines (about 200 MB): how soon the first screen
// can show, how long the whole line index takes, finding a text on the last line, and jumping
// to the end with the caret's line and column; and the memory the viewer holds for it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollBar>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <thread>

#include "PointsView.h"
#include "QtBenchmarks.h"
#include "TextDocument.h"
#include "TextSearch.h"
#include "TextView.h"

namespace {

using namespace tervane;

constexpr int kLines = 5000000;

// A file in the temporary folder named after `name` and this process, written by `fill`.
std::string TempFile(const char* name, void (*fill)(std::ofstream&)) {
    const std::string path =
        QDir::temp()
            .filePath(QStringLiteral("tervane-viewerbench-%1-%2.csv").arg(name).arg(getpid()))
            .toStdString();
    std::ofstream out(path, std::ios::binary);
    fill(out);
    return path;
}

// The scan file, written once: full-precision coordinates like those measuring software writes.
const std::string& ScanFile() {
    static const std::string path = TempFile("text", [](std::ofstream& out) {
        char line[96];
        for (int i = 0; i < kLines; ++i) {
            const int n = std::snprintf(line, sizeof line, "%.10f,%.10f,%.10f\r\n", i * 0.0173,
                                        -i * 0.0311, 12.5 + (i % 977) * 0.001);
            out.write(line, n);
        }
        out << "LAST-POINT,0,0\r\n";
    });
    return path;
}

long ResidentKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Opening until the first screen's lines are known; the rest is read meanwhile.
void BM_OpenFirstScreen(benchmark::State& state) {
    const std::string& path = ScanFile();
    for (auto _ : state) {
        std::string error;
        auto doc = TextDocument::Open(path, error);
        while (doc->LineCount() < 60 && !doc->Complete()) {
            std::this_thread::yield();
        }
        benchmark::DoNotOptimize(doc->LineStart(59));
        state.PauseTiming();
        doc.reset();  // the reading thread stops and the buffer goes
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading and indexing the whole file, and what it holds in memory afterwards.
void BM_OpenWhole(benchmark::State& state) {
    const std::string& path = ScanFile();
    long extra = 0;
    int64_t size = 0;
    for (auto _ : state) {
        const long before = ResidentKiB();
        std::string error;
        auto doc = TextDocument::Open(path, error);
        doc->WaitComplete();
        benchmark::DoNotOptimize(doc->LineCount());
        extra = ResidentKiB() - before;
        size = doc->Size();
    }
    state.counters["held_MiB"] = static_cast<double>(extra) / 1024;
    state.counters["file_MiB"] = static_cast<double>(size) / (1 << 20);
}
BENCHMARK(BM_OpenWhole)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The worst case for a line index: a 50 MB file of line ends only, a line for every byte.
void BM_OpenLineEndsOnly(benchmark::State& state) {
    const std::string path =
        QDir::temp()
            .filePath(QStringLiteral("tervane-viewerbench-ends-%1").arg(getpid()))
            .toStdString();
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(50 << 20, '\n');
    }
    long extra = 0;
    for (auto _ : state) {
        const long before = ResidentKiB();
        std::string error;
        auto doc = TextDocument::Open(path, error);
        doc->WaitComplete();
        benchmark::DoNotOptimize(doc->LineOf(doc->Size() / 2));
        extra = ResidentKiB() - before;
    }
    state.counters["held_MiB"] = static_cast<double>(extra) / 1024;
    state.counters["file_MiB"] = 50;
    std::remove(path.c_str());
}
BENCHMARK(BM_OpenLineEndsOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Find Next from the start to the only match, on the last line, with and without match case.
void BM_FindLastLine(benchmark::State& state) {
    std::string error;
    static const auto doc = TextDocument::Open(ScanFile(), error);
    doc->WaitComplete();
    const int options = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const int64_t found = FindText(doc->Bytes(), "last-point", 1, options);
        if ((options & kFindMatchCase) ? found != -1 : found < 0) {
            state.SkipWithError("wrong result");
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindLastLine)->Arg(0)->Arg(kFindMatchCase)->Unit(benchmark::kMillisecond);

// The view selects the last line's text, scrolls there and tells its line and column.
void BM_JumpToEnd(benchmark::State& state) {
    std::string error;
    std::shared_ptr<TextDocument> doc = TextDocument::Open(ScanFile(), error);
    doc->WaitComplete();
    TextView view;
    view.resize(800, 600);
    view.SetDocument(doc);
    const int64_t last = doc->LineStart(doc->LineCount() - 2);
    for (auto _ : state) {
        view.Select(0, 0);
        view.Select(last, last + 10);
        benchmark::DoNotOptimize(view.CaretLine());
        benchmark::DoNotOptimize(view.CaretColumn());
        view.grab();  // paints the screen at the end
    }
    if (view.CaretLine() != kLines) {
        state.SkipWithError("not on the last line");
    }
}
BENCHMARK(BM_JumpToEnd)->Unit(benchmark::kMillisecond);

// A file of one 1 GB line: jumping to its end, telling the column there, and painting it.
// The line is text (/0) or NUL bytes (/1), each shown as its control picture. Every key after
// the first counts from the places the view keeps along the line; /fresh:1 times the first,
// which walks the line once.
void BM_LongLineEnd(benchmark::State& state) {
    std::string text(size_t{1} << 30, state.range(0) == 0 ? 'x' : '\0');
    for (size_t i = 7; state.range(0) == 0 && i < text.size(); i += 13) {
        text[i] = ',';
    }
    std::shared_ptr<TextDocument> doc = TextDocument::FromText(text);
    text = std::string();
    TextView view;
    view.resize(800, 600);
    view.SetDocument(doc);
    for (auto _ : state) {
        if (state.range(1) != 0) {
            view.SetDocument(doc);
        }
        view.Select(0, 0);
        view.Select(doc->Loaded() - 5, doc->Loaded());
        benchmark::DoNotOptimize(view.CaretColumn());
        view.grab();
    }
}
BENCHMARK(BM_LongLineEnd)
    ->ArgNames({"nul", "fresh"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The points view on a scan file of 5 million points (about 130 MB of CSV): from asking for the
// points to the first picture of them, read on the view's thread and drawn thinned.
const std::string& PointsFile() {
    static const std::string path = TempFile("points", [](std::ofstream& out) {
        char line[96];
        for (int i = 0; i < kLines; ++i) {
            const double turn = i * 0.0031;
            const int n = std::snprintf(line, sizeof line, "%.4f,%.4f,%.4f\r\n",
                                        40 * std::cos(turn), 40 * std::sin(turn), i * 2e-5);
            out.write(line, n);
        }
    });
    return path;
}

void BM_PointsFirstPicture(benchmark::State& state) {
    const QString path = QString::fromStdString(PointsFile());
    PointsView view;
    view.resize(800, 600);
    for (auto _ : state) {
        view.ShowNote(QString());
        view.Load(path, false);
        while (!view.Picture()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        benchmark::DoNotOptimize(view.grab());
    }
    state.counters["points"] = view.Picture()->summary.count;
}
BENCHMARK(BM_PointsFirstPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    RunQtBenchmarks(argc, argv);
    std::remove(ScanFile().c_str());
    std::remove(PointsFile().c_str());
    return 0;
}
