#include "PointSummary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "PointSet.h"

namespace tervane {
namespace {

// Veltkamp's split: `a` == hi + lo, each half of the significand, so that products of halves
// are exact.
struct Split {
    double hi;
    double lo;
};

Split SplitOf(double a) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double hi = c - (c - a);
    return {hi, a - hi};
}

// Above this the value is a whole number, written as it stands, and the split would overflow.
constexpr double kLargest = 1e290;

double ChangeAtScale(double value, double scale, Split s) {
    if (!(std::fabs(value) < kLargest)) {
        return 0;
    }
    // value * scale == p + e exactly (Dekker's product), so the distance to the nearest whole
    // number is taken from the exact product, not from its rounding.
    const double p = value * scale;
    const Split v = SplitOf(value);
    const double e = ((v.hi * s.hi - p) + v.hi * s.lo + v.lo * s.hi) + v.lo * s.lo;
    const double n = std::nearbyint(p);
    return std::fabs((p - n) + e) / scale;
}

// Two doubles at once (GCC's and Clang's vector extension): the loop below is too branchy for
// the compiler to vectorise on its own.
using Pair = double __attribute__((vector_size(16)));
using PairBits = int64_t __attribute__((vector_size(16)));

Pair Abs(Pair x) {
    return reinterpret_cast<Pair>(reinterpret_cast<PairBits>(x) & INT64_MAX);
}

Pair Max(Pair a, Pair b) {
    return a > b ? a : b;
}

Pair Min(Pair a, Pair b) {
    return a < b ? a : b;
}

// The box of a block of rows and, with `kDecimals`, the largest change of its values at
// `scale` in units of 1/scale, in one pass. Two rows are three pairs: (x, y), (z, x'), (y', z').
// The change rounds by adding and taking away 1.5 * 2^52, which holds while every
// |value * scale| < 2^51; the caller checks that against the box.
struct BlockScan {
    Pair low[3] = {{HUGE_VAL, HUGE_VAL}, {HUGE_VAL, HUGE_VAL}, {HUGE_VAL, HUGE_VAL}};
    Pair high[3] = {{-HUGE_VAL, -HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL}};
    Pair change = {0, 0};

    template <bool kDecimals>
    void Add(const double* xyz, int32_t rows, double scale, Split s) {
        const auto take = [&](int j, Pair value) {
            low[j] = Min(low[j], value);
            high[j] = Max(high[j], value);
            if constexpr (kDecimals) {
                constexpr double kRound = 6755399441055744.0;  // 1.5 * 2^52
                const Pair p = value * scale;
                const Pair c = 134217729.0 * value;
                const Pair hi = c - (c - value);
                const Pair lo = value - hi;
                const Pair e = ((hi * s.hi - p) + hi * s.lo + lo * s.hi) + lo * s.lo;
                const Pair n = (p + kRound) - kRound;
                change = Max(change, Abs((p - n) + e));
            }
        };
        int32_t r = 0;
        for (; r + 2 <= rows; r += 2, xyz += 6) {
            Pair v[3];
            std::memcpy(v, xyz, sizeof v);
            take(0, v[0]);
            take(1, v[1]);
            take(2, v[2]);
        }
        if (r < rows) {
            take(0, Pair{xyz[0], xyz[1]});
            take(1, Pair{xyz[2], xyz[0]});
        }
    }

    PointBox Box() const {
        return {{std::min(low[0][0], low[1][1]), std::min(low[0][1], low[2][0]),
                 std::min(low[1][0], low[2][1])},
                {std::max(high[0][0], high[1][1]), std::max(high[0][1], high[2][0]),
                 std::max(high[1][0], high[2][1])}};
    }
};

}  // namespace

std::string UnitSymbol(double millimetres) {
    static const struct {
        double millimetres;
        const char* symbol;
    } kUnits[] = {{1, "mm"},     {25.4, "in"},  {10, "cm"},  {1000, "m"},
                  {0.001, "µm"}, {304.8, "ft"}, {1e6, "km"}, {0.0254, "mil"},
                  {914.4, "yd"}, {1e-6, "nm"},  {100, "dm"}, {1609344, "mi"}};
    for (const auto& unit : kUnits) {
        if (millimetres == unit.millimetres) {
            return unit.symbol;
        }
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.9g mm", millimetres);
    return text;
}

double PointBox::Across() const {
    return std::max({max[0] - min[0], max[1] - min[1], max[2] - min[2]});
}

double DecimalsChange(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return ChangeAtScale(value, scale, SplitOf(scale));
}

PointSummary Summarize(const ScanPointSet& points, WrittenNumbers form) {
    PointSummary summary;
    summary.count = points.PointCount;
    if (points.PointCount == 0) {
        return summary;
    }
    const bool decimals = form.kind == WrittenNumbers::Kind::Decimals;
    // 10^digits is exact in a double up to 10^22.
    const double scale = decimals ? std::pow(10.0, form.digits) : 1;
    const Split scaleSplit = SplitOf(scale);
    constexpr int32_t kBlock = PointTable<3>::kBlockRows;
    BlockScan scan;
    for (int32_t first = 1; first <= points.PointCount; first += kBlock) {
        const int32_t rows = std::min(kBlock, points.PointCount - first + 1);
        const double* xyz = points.ScanPoints.Row(first);
        if (decimals) {
            scan.Add<true>(xyz, rows, scale, scaleSplit);
        } else {
            scan.Add<false>(xyz, rows, scale, scaleSplit);
        }
    }
    const PointBox box = scan.Box();
    double largest = 0;
    for (int k = 0; k < 3; ++k) {
        largest = std::max({largest, std::fabs(box.min[k]), std::fabs(box.max[k])});
    }
    double change = std::max(scan.change[0], scan.change[1]) / scale;
    if (decimals && largest * scale >= 0x1p51) {
        // Too large for the quick rounding: value by value.
        change = 0;
        for (int32_t p = 1; p <= points.PointCount; ++p) {
            for (int k = 0; k < 3; ++k) {
                change =
                    std::max(change, ChangeAtScale(points.ScanPoints(k, p), scale, scaleSplit));
            }
        }
    }
    summary.box = box;
    if (form.kind == WrittenNumbers::Kind::Significant) {
        if (largest > 0) {
            // The decimal exponent of the largest magnitude; log10 may land a hair off at a
            // power of ten.
            int exponent = static_cast<int>(std::floor(std::log10(largest)));
            if (std::pow(10.0, exponent + 1) <= largest) {
                ++exponent;
            }
            change = 0.5 * std::pow(10.0, exponent - form.digits + 1);
        }
        summary.changeIsBound = true;
    }
    summary.largestChange = change;
    return summary;
}

}  // namespace tervane
