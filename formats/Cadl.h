// CADL command files: a declaration line, an empty line, then one POINT command per point.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "FileFormat.h"

namespace tervane {

// Adds the point of every POINT command of `path`. Other commands are skipped; a POINT command
// that gives no point fails the read with its line number.
int16_t ReadCADL(const ReadRequest& request, FileContext ctx);

// Writes the declaration line, the empty line and "POINT x,y,z, 1, 1, 0, 0, 1" per point.
int16_t WriteCADL(const WriteRequest& request, FileContext ctx);

// The point of a POINT command line (its first word, after leading blanks and in any letter
// case, is POINT): the text after the word is cut at its commas into at
// most nine fields, and X, Y and Z are the first three, trimmed; a field not given is 0. False
// when the line is no POINT command, holds no comma or ten fields or more, or when one of the
// first three fields is empty or not a number.
bool ParseCadlPoint(std::string_view line, double& x, double& y, double& z);

extern const FileFormat kCadlFormat;

}  // namespace tervane
