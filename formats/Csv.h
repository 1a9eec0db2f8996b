// CSV point files: one point a line, "X,Y,Z" or a point and its direction "X,Y,Z,I,J,K", apart
// by commas (decimal points) or by semicolons (decimal commas, as spreadsheets in most of Europe
// save them), with or without a first line naming the columns; no units of their own.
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
