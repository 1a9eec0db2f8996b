// STEP exchange files (ISO 10303-21) as current CAD systems take points: an AP214 model whose
// wireframe representation holds GEOMETRIC_CURVE_SETs of CARTESIAN_POINTs, with the length unit
// in its context.
#pragma once

#include <cstdint>

#include "FileFormat.h"

namespace tervane {

// Adds every CARTESIAN_POINT that is a member of a point set (GEOMETRIC_CURVE_SET or
// GEOMETRIC_SET) placed in a representation, in the length unit of that representation's
// context (SI metres with any prefix, or a unit converted from them such as the inch),
// converted to the units wanted. Everything else in the file is passed over.
int16_t ReadSTEP(const ReadRequest& request, FileContext ctx);

// Writes the points, 15 significant digits, in millimetres or inches, in sets of at most
// 4096 so that no entity grows with the file. The header's time stamp is $SOURCE_DATE_EPOCH
// when set, else now.
int16_t WriteSTEP(const WriteRequest& request, FileContext ctx);

extern const FileFormat kStepFormat;

}  // namespace tervane
