// The scan-file formats Merge and Import take by extension: CSV, CADL, DXF, IGES and NC/NCC.
#pragma once

#include <QString>

#include "FileFormat.h"

namespace tervane {

// The format of `path`'s extension when it is one of these, else nullptr.
const FileFormat* ScanFormatOf(const QString& path);

}  // namespace tervane
