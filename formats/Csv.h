// CSV point files: one point per line, "X,Y,Z", no header, no units of their own.
#pragma once

#include <cstdint>
#include <string>

#include "FileFormat.h"

namespace tervane {

// Adds the points of `path` to the point set, converted from the file's units to the units
// wanted (true: inches). 0 on success; -1 after the error has been reported.
int16_t ReadCSV(const ReadRequest& request, FileContext ctx);

// Writes points 1 to PointCount as "X,Y,Z" lines in the signed-blank form, each ended by CR LF.
int16_t WriteCSV(const WriteRequest& request, FileContext ctx);

extern const FileFormat kCsvFormat;

}  // namespace tervane
