// DXF drawing exchange files in text form: the writer gives one POINT entity per point in an
// ENTITIES section; the reader takes the POINT entities of any text DXF file's drawing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "FileFormat.h"

namespace tervane {

// Adds the points the drawing of `path` shows in model space, read as group code and value
// pairs: the POINT entities of its ENTITIES section, and those its block references (INSERT,
// MINSERT grids, nested) place, where CAD programs show them. Paper space and blocks never
// inserted are not the drawing's; a drawing without any point is refused.
int16_t ReadDXF(const ReadRequest& request, FileContext ctx);

// Whether the header of the drawing at `path` (a relative one in `folder`) states its length
// unit ($INSUNITS other than 0, unitless): the reader then takes it, and nobody is asked.
bool DxfStatesUnits(const std::string& path, std::string_view folder);

// Writes every point as a POINT on layer "LEVEL_1", coordinates with ten decimals.
int16_t WriteDXF(const WriteRequest& request, FileContext ctx);

extern const FileFormat kDxfFormat;

}  // namespace tervane
