// Text point clouds, as point-cloud software and laser scanners exchange them (.xyz, .txt,
// .asc, .pts): a point a line, its values apart by blanks, tabs, commas or semicolons, the same
// on every line, decimal points; a first line of column names ("//X Y Z R G B Nx Ny Nz",
// "x y z nx ny nz", "X;Y;Z;I;J;K") or of the point count (PTS) may come first. No units of
// their own.
#pragma once

#include <cstdint>

#include "FileFormat.h"

namespace tervane {

// Adds the points of `path` to the point set, converted from the file's units to the units
// wanted: x, y and z as the header names them (else the first three values), and a direction
// where the header names nx, ny and nz (or i, j and k), or where a file without one holds six
// values a line. Other columns are left out and named in `request.leftOut`.
int16_t ReadXYZ(const ReadRequest& request, FileContext ctx);

// Writes "x y z" lines, or "x y z nx ny nz" where the set has directions, each value the
// shortest text that reads back as the same double; a PTS file starts with the point count.
int16_t WriteXYZ(const WriteRequest& request, FileContext ctx);

extern const FileFormat kXyzFormat;

}  // namespace tervane
