// IQ-ASCII point files (written only): a units line, a probe radius line, then "X,Y,Z" lines.
#pragma once

#include <cstdint>
#include <string>

#include "FileFormat.h"

namespace tervane {

// Writes points 1 to PointCount after "% Data_Unit: IN" or "MM" and "% Probe_Radius: R".
int16_t WriteIQData(const WriteRequest& request, FileContext ctx);

extern const FileFormat kIqDataFormat;

}  // namespace tervane
