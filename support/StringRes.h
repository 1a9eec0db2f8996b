// Localised texts by string identifier.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace tervane {

// Marks the service ready with nothing loaded; agents call it when they start.
void ResetStrings();
// Makes `language` (a Windows locale number; 0 for the default, written back) the current
// language. Always true.
bool SetLanguage(int32_t& language);
// Unloads everything; texts are "" until the service is reset again.
void ReleaseStrings();

// The text of `id` in the current language; "" while the service is not ready.
QString GetResString(int32_t id);

// The text of `id` with values[0] put in for "%0%", values[1] for "%1%" ... up to "%9%".
QString FormatResString(int32_t id, const QStringList& values);

}  // namespace tervane
