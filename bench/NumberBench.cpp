// The number forms against the standard library's formatting of the same values, on scan data
// with six decimals (/0) and on full-precision computed coordinates (/1).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Csv.h"
#include "NumberText.h"
#include "PointSet.h"

namespace {

using namespace tervane;

// A multiple of three, so BM_WriteCSV can group all the values into exactly 1,000,000 points and
// still count kValues items.
constexpr int kValues = 3'000'000;

// Both sets are built once, on the first call, which the benchmarks make before their timed loops.
// `kind` indexes the array unchecked, so it must be 0 or 1.
const std::vector<double>& Values(int64_t kind) {
    static const std::array<std::vector<double>, 2> data = [] {
        std::array<std::vector<double>, 2> sets;
        std::mt19937_64 random(11);
        std::uniform_real_distribution<double> mm(-999.0, 999.0);
        for (int i = 0; i < kValues; ++i) {
            const double v = mm(random);
            // Both sets come from the same draw and differ only in rounding: 123.4567894 is stored
            // here as 123.456789 and below unchanged.
            sets[0].push_back(std::round(v * 1e6) / 1e6);
            sets[1].push_back(v);
        }
        return sets;
    }();
    return data[static_cast<size_t>(kind)];
}

// `format(p, v)` writes the text of v at p and returns the position just past it, where the comma
// goes. As a template parameter, each lambda can be inlined into the loop.
template <class Format>
void Run(benchmark::State& state, Format format) {
    const std::vector<double>& values = Values(state.range(0));
    // A buffer that stays in the cache: the formatting is measured, not the memory.
    std::vector<char> buffer(size_t{1} << 16);
    // Past this position the next value starts again at the front. With 65536 bytes, a value
    // starts at offset 65024 at the latest, so its text and comma must fit in 512 bytes.
    char* const wrap = buffer.data() + buffer.size() - 512;
    for (auto _ : state) {
        char* p = buffer.data();
        for (const double v : values) {
            if (p > wrap) {
                p = buffer.data();
            }
            p = format(p, v);
            *p++ = ',';
        }
        benchmark::DoNotOptimize(p);
        // Makes the compiler assume the buffer is read, so that it can't drop stores which later
        // values overwrite.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_SignedBlank(benchmark::State& state) {
    Run(state, [](char* p, double v) { return WriteSignedBlank(p, v); });
}
void BM_ToChars15(benchmark::State& state) {
    Run(state, [](char* p, double v) {
        // Precision 14 counts the digits after the point; with the one before it, that makes 15
        // significant digits.
        return std::to_chars(p, p + 48, v, std::chars_format::scientific, 14).ptr;
    });
}
void BM_Fixed10(benchmark::State& state) {
    Run(state, [](char* p, double v) { return WriteFixed(p, v, 10); });
}
void BM_ToCharsFixed10(benchmark::State& state) {
    Run(state, [](char* p, double v) {
        return std::to_chars(p, p + 48, v, std::chars_format::fixed, 10).ptr;
    });
}
void BM_Fixed4(benchmark::State& state) {
    Run(state, [](char* p, double v) { return WriteFixed(p, v, 4); });
}
void BM_NC(benchmark::State& state) {
    Run(state, [](char* p, double v) { return WriteNC(p, v); });
}
void BM_ToCharsFixed4(benchmark::State& state) {
    Run(state, [](char* p, double v) {
        return std::to_chars(p, p + 48, v, std::chars_format::fixed, 4).ptr;
    });
}
// The bare loop the CSV writer is held against: the shortest texts of the same values.
void BM_ToCharsShortest(benchmark::State& state) {
    // With no precision given, the length depends on the value: rounded ones end after six
    // decimals at most, while full-precision ones often need 16 or 17 digits.
    Run(state, [](char* p, double v) { return std::to_chars(p, p + 48, v).ptr; });
}

void BM_WriteCSV(benchmark::State& state) {
    const std::vector<double>& values = Values(state.range(0));
    ScanPointSet points;
    // Filling the point set stays outside the timed loop.
    for (int i = 0; i + 2 < kValues; i += 3) {
        const int32_t p = points.AddPoint();
        std::copy_n(values.begin() + i, 3, points.ScanPoints.Row(p));
    }
    const auto path = std::filesystem::temp_directory_path() /
                      ("tervane-number-bench-" + std::to_string(getpid()) + ".csv");
    ConsoleFileUi ui;
    for (auto _ : state) {
        if (WriteCSV({.path = path.string()}, FileContext{points, ui}) != 0) {
            state.SkipWithError("write failed");
        }
    }
    std::filesystem::remove(path);
    // Items are single numbers, three to a point, so the rate compares directly with
    // BM_ToCharsShortest.
    state.SetItemsProcessed(state.iterations() * kValues);
}

}  // namespace

// Each Arg reaches Values through state.range(0).
BENCHMARK(BM_SignedBlank)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToChars15)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fixed10)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToCharsFixed10)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fixed4)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NC)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToCharsFixed4)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToCharsShortest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCSV)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
