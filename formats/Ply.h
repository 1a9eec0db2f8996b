// PLY point files, as point-cloud software exchanges them: a text header that declares elements
// and their properties, then the body in ASCII or in binary of either byte order. The points
// are the "vertex" element's x, y and z; its nx, ny and nz are their directions (normals).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "FileFormat.h"

namespace tervane {

// Adds the vertices of `path` to the point set, with their normals as directions where the
// file has nx, ny and nz. Any other property and element is passed over by its declared size.
// A "comment units mm" (cm, m, in, inch) line gives the file's units; without one, the units
// are the request's.
int16_t ReadPLY(const ReadRequest& request, FileContext ctx);

// Writes the points as doubles, binary little-endian or (textForm) ASCII, with their directions
// as nx, ny and nz where the set has them, and the units and the program in comments.
int16_t WritePLY(const WriteRequest& request, FileContext ctx);

// True when the header of `path` names the file's units.
bool PlyStatesUnits(const std::string& path, std::string_view folder);

extern const FileFormat kPlyFormat;

}  // namespace tervane
