// Localised texts by string identifier, read from the language libraries: one resource-only
// library per language and block of 1000 identifiers ("ENU124000.DLL"), beside the program or
// in the "Bin" folder of the installation.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

namespace tervane {

// An agent starts using the service: the first one makes it ready with nothing loaded. The
// service is shared by every agent of the process.
void ResetStrings();
// Makes `language` (a Windows locale number; 0 for the settings' default, else the locale's
// language, written back; -1 for the pseudo-language) the current language. Always true. Throws
// RaisedError 5001 when the default is needed and the settings key cannot be opened, 13 when it is
// not a number.
bool SetLanguage(int32_t& language);
// An agent has ended: when it was the last one, everything is unloaded and texts are "" until
// the service is reset again.
void ReleaseStrings();

// The text of `id` in the current language; "" while the service is not ready; the block's
// text for a missing identifier; "Error: Resource File Not Found" without a library.
QString GetResString(int32_t id);

// The text of `id` when a library of the current language holds it; a null text otherwise, so
// that the caller keeps a wording of its own.
QString LibraryText(int32_t id);

// The text of `id` with values[0] put in for "%0%", values[1] for "%1%" ... up to "%9%".
QString FormatResString(int32_t id, const QStringList& values);

// The three-letter code of a Windows locale number ("ENU" for 1033, "DEU" for 1031, "PIG"
// for -1); "ENU" for any number not in the table.
QString LanguageCode(int32_t language);

// The system's text of an errno value in the current language; a null text for one without a
// text of its own.
QString SystemErrorText(int errnoValue);
// The same, or the system's own text where the libraries have none.
QString SystemErrorWords(int errnoValue);

// SystemErrorText and LibraryText as the readers and writers take them (FileUi): UTF-8, and
// nothing for a null text.
std::optional<std::string> SystemErrorUtf8(int errnoValue);
std::optional<std::string> LibraryTextUtf8(int32_t id);

// The language the locale asks for (LC_ALL, else LC_MESSAGES, else LANG): German for "de",
// else English, the languages shipped.
int32_t LocaleLanguage();

// The folder searched first for the libraries: the running program's, unless a test says
// otherwise (an empty folder restores it).
void SetLibraryFolder(const QString& folder);

}  // namespace tervane
