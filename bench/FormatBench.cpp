// Speed of every format of the table that reads and writes, on a million and ten million points
// and on one thread, two and every core, next to the bare loops that format and parse a million
// points' numbers in memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "FormatTable.h"
#include "NumberText.h"
#include "Pieces.h"
#include "PointSet.h"
#include "PointSummary.h"
#include "TextInput.h"

namespace {

using namespace tervane;

constexpr int32_t kPoints = 1'000'000;

std::string Folder() {
    static const std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() /
                 ("tervane-format-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d.string();
    }();
    return dir;
}

// `count` scan-like millimetre coordinates with six decimals; directions for formats that carry
// them.
void Fill(ScanPointSet& points, bool vectors, int32_t count = kPoints) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mm(-999.0, 999.0);
    points.PointCount = 0;
    points.ScanVectors.reset();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t p = vectors ? points.AddVectorPoint() : points.AddPoint();
        for (int k = 0; k < 3; ++k) {
            points.ScanPoints(k, p) = std::round(mm(random) * 1e6) / 1e6;
            if (vectors) {
                (*points.ScanVectors)(k, p) = points.ScanPoints(k, p);
                (*points.ScanVectors)(k + 3, p) = std::round(mm(random) * 1e3) / 1e6;
            }
        }
    }
}

// A file of the format holding `count` points; its path, or nothing where it could not be
// written (an IGES file holds five million points at most).
std::string Sample(const FileFormat* format, const std::string& stem, int32_t count = kPoints) {
    const std::string path = Folder() + "/" + stem + "." + std::string(format->extensions.front());
    ScanPointSet points;
    Fill(points, format->writtenOnlyFromItself, count);
    ConsoleFileUi ui;  // shows nothing but errors
    if (format->writer({.path = path, .probeRadius = 1}, FileContext{points, ui}) != 0) {
        return {};
    }
    return path;
}

// The points of a Read or Write benchmark: its second argument.
int32_t PointsOf(const benchmark::State& state) {
    return static_cast<int32_t>(state.range(1));
}

// The benchmark's first argument: the work threads, 0 for every core. Restored when it ends.
struct Threads {
    explicit Threads(const benchmark::State& state) {
        SetWorkThreads(static_cast<int>(state.range(0)));
    }
    ~Threads() { SetWorkThreads(0); }
};

void Write(benchmark::State& state, const FileFormat* format) {
    const Threads threads(state);
    ScanPointSet points;
    Fill(points, format->writtenOnlyFromItself, PointsOf(state));
    ConsoleFileUi ui;  // shows nothing but errors
    const std::string path = Folder() + "/points." + std::string(format->extensions.front());
    for (auto _ : state) {
        if (format->writer({.path = path, .probeRadius = 1}, FileContext{points, ui}) != 0) {
            state.SkipWithError("write failed; its error is above");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * PointsOf(state));
}

void Read(benchmark::State& state, const FileFormat* format) {
    const Threads threads(state);
    const std::string path = Sample(format, "points", PointsOf(state));
    if (path.empty()) {
        state.SkipWithError("no sample file; the write's error is above");
        return;
    }
    ConsoleFileUi ui;  // shows nothing but errors
    ScanPointSet points;
    for (auto _ : state) {
        if (format->reader({.path = path}, FileContext{points, ui}) != 0) {
            state.SkipWithError("read failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * PointsOf(state));
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}

// Only the lines of a format's file cut out, nothing parsed: the floor under its reader.
void Lines(benchmark::State& state, const FileFormat* format) {
    const std::string path = Sample(format, "lines");
    for (auto _ : state) {
        TextInput in(path);
        std::string_view line;
        size_t bytes = 0;
        while (in.NextLine(line)) {
            bytes += line.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// The same values formatted in memory, six a point where the format has directions.
void FormatBaseline(benchmark::State& state, int valuesPerPoint) {
    ScanPointSet points;
    Fill(points, false);
    std::vector<char> buffer(size_t{1} << 20);
    for (auto _ : state) {
        char* p = buffer.data();
        for (int32_t i = 1; i <= kPoints; ++i) {
            if (p > buffer.data() + buffer.size() - 512) {
                p = buffer.data();
            }
            for (int k = 0; k < valuesPerPoint; ++k) {
                p = WriteGeneral(p, points.ScanPoints(k % 3, i));
            }
        }
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void ParseBaseline(benchmark::State& state, int valuesPerPoint) {
    ScanPointSet points;
    Fill(points, false);
    std::string text;
    for (int32_t i = 1; i <= kPoints; ++i) {
        for (int k = 0; k < valuesPerPoint; ++k) {
            text += GeneralText(points.ScanPoints(k % 3, i));
            text += ',';
        }
    }
    for (auto _ : state) {
        double sum = 0;
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            double v = 0;
            p = std::from_chars(p, end, v).ptr + 1;
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// A receipt's figures for the points a format writes: the box, and the change its numbers make.
void Receipt(benchmark::State& state, const FileFormat* format) {
    ScanPointSet points;
    Fill(points, false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Summarize(points, format->written));
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

}  // namespace

int main(int argc, char** argv) {
    for (const FileFormat* format : Formats()) {
        if (!format->reader || !format->writer) {
            continue;
        }
        const std::string name(format->extensions.front());
        // On one thread, two, and every core (0); a million points and ten million.
        for (auto* benchmark :
             {benchmark::RegisterBenchmark(("Write/" + name).c_str(), Write, format),
              benchmark::RegisterBenchmark(("Read/" + name).c_str(), Read, format)}) {
            benchmark->ArgNames({"threads", "points"})
                ->ArgsProduct({{1, 2, 0}, {kPoints, 10 * kPoints}})
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        benchmark::RegisterBenchmark(("Lines/" + name).c_str(), Lines, format)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Receipt/" + name).c_str(), Receipt, format)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("FormatBaseline/3", FormatBaseline, 3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FormatBaseline/6", FormatBaseline, 6)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ParseBaseline/3", ParseBaseline, 3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ParseBaseline/6", ParseBaseline, 6)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder());
    return 0;
}
