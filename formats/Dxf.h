// DXF drawing exchange files in text form: the writer gives one POINT entity per point in an
// ENTITIES section; the reader takes the POINT entities of any text DXF file's drawing.
#pragma once

#include <cstdint>
#include <string>

#include "FileFormat.h"

namespace tervane {

// Adds the points of the POINT entities in the ENTITIES section of `path`, read as group code
// and value pairs; paper-space points and those of block definitions are not the drawing's.
int16_t ReadDXF(const std::string& path, bool inchesWanted, bool fileInches,
                const Caption& caption, FileContext ctx);

// Writes every point as a POINT on layer "LEVEL_1", coordinates with ten decimals.
int16_t WriteDXF(const std::string& path, const Caption& caption, FileContext ctx);

extern const FileFormat kDxfFormat;

}  // namespace tervane
