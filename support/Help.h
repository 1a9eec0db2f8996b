// The product's help files.
#pragma once

#include <QString>

#include <cstdint>

namespace tervane {

// Chooses the help file of `language` for `baseName`. True when one was found.
bool SetupHelp(int32_t language, const QString& baseName);

}  // namespace tervane
