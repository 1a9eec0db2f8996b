// What the converter tells without converting: what files hold, and which formats it knows.
#pragma once

#include "Arguments.h"

namespace tervane {

// --list-formats: every format of the table on standard output. Gives the exit status.
int ListFormats();

// --info: for each file its format, points, directions, units, box and the digits of its
// largest coordinate, on standard output or as JSON into the receipt. Gives the exit status.
int Info(const Options& options);

// Checks that `input` names a format that is read, `output` (unless empty) one that is
// written from it: "" when they do, else the message, naming the argument.
QString FormatsProblem(const QString& input, const QString& output);

}  // namespace tervane
