// Speed and memory of ReadCSV and WriteCSV on a million points, next to the bare loops that
// parse with std::from_chars and format with std::to_chars the same numbers in memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "Csv.h"
#include "PointSet.h"

namespace {

using namespace tervane;

constexpr int32_t kPoints = 1'000'000;

// Resident memory now and its peak since the last ResetPeakRss, in MiB.
double StatusMiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::stod(line.substr(std::strlen(key))) / 1024.0;
        }
    }
    return 0;
}
double RssMiB() {
    return StatusMiB("VmRSS:");
}
double PeakRssMiB() {
    return StatusMiB("VmHWM:");
}
void ResetPeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::string BenchFolder() {
    static const std::string dir = [] {
        auto d =
            std::filesystem::temp_directory_path() / ("tervane-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d.string();
    }();
    return dir;
}

// Scan-like coordinates in millimetres with six decimals, about 40 bytes a line.
void FillPoints(ScanPointSet& points) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mm(-999.0, 999.0);
    points.PointCount = 0;
    for (int32_t i = 0; i < kPoints; ++i) {
        const int32_t p = points.AddPoint();
        for (int k = 0; k < 3; ++k) {
            points.ScanPoints(k, p) = std::round(mm(random) * 1e6) / 1e6;
        }
    }
}

const std::string& InputFile() {
    static const std::string path = [] {
        ScanPointSet points;
        FillPoints(points);
        ConsoleFileUi ui;  // shows nothing but errors
        const std::string p = BenchFolder() + "/input.csv";
        WriteCSV({.path = p}, FileContext{points, ui});
        return p;
    }();
    return path;
}

// Reads into a fresh point set each time: the table's memory is touched for the first time, as
// in the first conversion of a process. Measures the peak resident memory of the read beyond
// the 24 bytes a point takes in the set.
void BM_ReadCSV(benchmark::State& state) {
    const std::string& path = InputFile();
    ConsoleFileUi ui;  // shows nothing but errors
    double extra = 0;
    for (auto _ : state) {
        ScanPointSet points;
        const double before = RssMiB();
        ResetPeakRss();
        if (ReadCSV({.path = path}, FileContext{points, ui}) != 0) {
            state.SkipWithError("read failed");
        }
        extra = PeakRssMiB() - before - kPoints * 24.0 / (1 << 20);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
    state.counters["extra_MiB"] = extra;
}

// Reads again into the same set, whose memory is already touched: the parsing cost alone.
void BM_ReadCSVAgain(benchmark::State& state) {
    const std::string& path = InputFile();
    ConsoleFileUi ui;  // shows nothing but errors
    ScanPointSet points;
    ReadCSV({.path = path}, FileContext{points, ui});
    for (auto _ : state) {
        if (ReadCSV({.path = path}, FileContext{points, ui}) != 0) {
            state.SkipWithError("read failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_ParseBaseline(benchmark::State& state) {
    std::ifstream in(InputFile(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    std::vector<double> values(3 * static_cast<size_t>(kPoints));
    for (auto _ : state) {
        const char* p = text.data();
        const char* end = p + text.size();
        size_t n = 0;
        while (p < end) {
            while (p < end && (*p == ' ' || *p == ',' || *p == '\r' || *p == '\n')) {
                ++p;
            }
            if (p == end) {
                break;
            }
            p = std::from_chars(p, end, values[n++]).ptr;
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

ScanPointSet& OutputPoints() {
    static ScanPointSet points = [] {
        ScanPointSet p;
        FillPoints(p);
        return p;
    }();
    return points;
}

void BM_WriteCSV(benchmark::State& state) {
    ScanPointSet& points = OutputPoints();
    ConsoleFileUi ui;  // shows nothing but errors
    const std::string path = BenchFolder() + "/output.csv";
    for (auto _ : state) {
        if (WriteCSV({.path = path}, FileContext{points, ui}) != 0) {
            state.SkipWithError("write failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_FormatBaseline(benchmark::State& state) {
    ScanPointSet& points = OutputPoints();
    std::string out(64 * static_cast<size_t>(kPoints), '\0');
    for (auto _ : state) {
        char* p = out.data();
        for (int32_t i = 1; i <= kPoints; ++i) {
            const double* row = points.ScanPoints.Row(i);
            for (int k = 0; k < 3; ++k) {
                p = std::to_chars(p, p + 32, row[k]).ptr;
                *p++ = k < 2 ? ',' : '\n';
            }
        }
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

BENCHMARK(BM_ReadCSV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCSVAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCSV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(BenchFolder());
    return 0;
}
