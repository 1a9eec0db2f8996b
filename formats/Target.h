// Target point files: a units line ("IN" or "MM") and lines of six values, X, Y, Z and the
// direction I, J, K, which is carried unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "FileFormat.h"

namespace tervane {

// Adds the points of `path` to both tables of the point set, X, Y and Z converted to the units
// wanted. Blank lines are skipped; a units line changes the units of the lines after it.
int16_t ReadTARGET(const ReadRequest& request, FileContext ctx);

// Writes the six-value table, after the units line of `inches`; a set that holds no vectors
// (no Target file was read) writes an empty file.
int16_t WriteTARGET(const WriteRequest& request, FileContext ctx);

extern const FileFormat kTargetFormat;

}  // namespace tervane
