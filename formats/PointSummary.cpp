#include "PointSummary.h"

#include <algorithm>
#include <cmath>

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

}  // namespace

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
    PointBox box;
    box.min.fill(HUGE_VAL);
    box.max.fill(-HUGE_VAL);
    const bool decimals = form.kind == WrittenNumbers::Kind::Decimals;
    // 10^digits is exact in a double up to 10^22.
    const double scale = decimals ? std::pow(10.0, form.digits) : 1;
    const Split scaleSplit = SplitOf(scale);
    double change = 0;
    constexpr int32_t kBlock = PointTable<3>::kBlockRows;
    for (int32_t first = 1; first <= points.PointCount; first += kBlock) {
        const int32_t rows = std::min(kBlock, points.PointCount - first + 1);
        const double* row = points.ScanPoints.Row(first);
        for (int32_t r = 0; r < rows; ++r, row += 3) {
            for (int k = 0; k < 3; ++k) {
                box.min[k] = std::min(box.min[k], row[k]);
                box.max[k] = std::max(box.max[k], row[k]);
            }
        }
        if (decimals) {
            row = points.ScanPoints.Row(first);
            for (int32_t i = 0; i < rows * 3; ++i) {
                change = std::max(change, ChangeAtScale(row[i], scale, scaleSplit));
            }
        }
    }
    summary.box = box;
    if (form.kind == WrittenNumbers::Kind::Significant) {
        double largest = 0;
        for (int k = 0; k < 3; ++k) {
            largest = std::max({largest, std::fabs(box.min[k]), std::fabs(box.max[k])});
        }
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
