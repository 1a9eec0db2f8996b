// Numerical-control text: one line per point, each coordinate after its axis letter
// ("X1.Y.5Z-2.25"). The extensions "ncc" and "nc" both reach it.
#pragma once

#include <cstdint>
#include <string>

#include "FileFormat.h"

namespace tervane {

// Adds a point for every line of `path` with an X, Y or Z word; an axis a line leaves out keeps
// the value it had on the line before (0 at the start of a read that appends, while the first
// point of a read into an empty set must give all three). Comments in parentheses and after
// ";" are not read.
int16_t ReadNCC(const ReadRequest& request, FileContext ctx);

// Writes "X" x "Y" y "Z" z per point, each value with at most four decimals.
int16_t WriteNCC(const WriteRequest& request, FileContext ctx);

extern const FileFormat kNccFormat;

}  // namespace tervane
