// Localised texts by string identifier.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace tervane {

// The text of `id` in the current language.
QString GetResString(int32_t id);

// The text of `id` with values[0] put in for "%0%", values[1] for "%1%" ... up to "%9%".
QString FormatResString(int32_t id, const QStringList& values);

}  // namespace tervane
