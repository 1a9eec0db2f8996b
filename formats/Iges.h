// IGES point files: every point an entity 116, placed through one identity matrix (124).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FileFormat.h"

namespace tervane {

// The most points a file can number: sequence numbers have seven digits, two Directory lines
// a point.
inline constexpr int32_t kMaxIgesPoints = 4'999'998;

// Writes points 1 to PointCount as a complete fixed-column file; `inches` names the units of
// the points in the Global section. A set larger than kMaxIgesPoints is refused before
// anything is written.
int16_t WriteIGES(const WriteRequest& request, FileContext ctx);

// Adds the points of `path`, converted from the file's units to the units wanted.
int16_t ReadIGES(const ReadRequest& request, FileContext ctx);

// `text` cut at every `delimiter`: later fields lose their leading blanks; always one field
// more than delimiters.
std::vector<std::string> SplitFields(std::string_view text, std::string_view delimiter);

// Three coordinates from "x,y,z" (a ";" ends the third; with three or four commas what
// follows the third is ignored). A coordinate without its field is 0; false for an empty or
// non-numeric field, or more than four commas.
bool ParseXYZ(std::string_view text, double& x, double& y, double& z);

extern const FileFormat kIgesFormat;

}  // namespace tervane
