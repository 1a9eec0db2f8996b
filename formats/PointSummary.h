// What a set of points spans and how far writing them as text moved them: the figures of a
// conversion's receipt.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "FileFormat.h"

namespace tervane {

struct ScanPointSet;

struct PointBox {
    std::array<double, 3> min;
    std::array<double, 3> max;

    // The longest of the three sides.
    double Across() const;
};

struct PointSummary {
    int32_t count = 0;
    std::optional<PointBox> box;  // none for an empty set
    // The largest change the written text makes to any coordinate, in the points' units.
    double largestChange = 0;
    // True when `largestChange` is a bound (significant digits: half a unit in the last digit
    // of the largest coordinate), not the change itself.
    bool changeIsBound = false;
};

// The box of the set's points and what writing them as `form` puts numbers does to them.
PointSummary Summarize(const ScanPointSet& points, WrittenNumbers form);

// The symbol of a unit of `millimetres` ("mm", "in", "m" ...), or "N mm".
std::string UnitSymbol(double millimetres);

// The change to `value` of writing it with `decimals` decimals, rounded to nearest.
double DecimalsChange(double value, int decimals);

}  // namespace tervane
