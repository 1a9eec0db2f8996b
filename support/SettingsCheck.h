// The settings every program reads, and what is wrong with a settings file: values no program
// can use, names no program reads, a file that cannot be read. Each program reports them once,
// so that a typo does not go unnoticed as a default quietly taken.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>

namespace tervane {

struct KnownSetting {
    enum class Kind {
        Text,      // any text
        Folder,    // an absolute folder, or nothing
        Positive,  // a whole number of 1 or more
        Count,     // a whole number of 0 or more
        Language,  // a Windows language number, or nothing for the locale's
        PlyForm,   // binary or ascii
    };
    const char* key;   // below the product's root: "Common", "Mensaro\\Settings"
    const char* name;  // "PlyFormat"
    Kind kind;
    const char* fallback;  // what is used for a value that cannot be ("binary")
};

// Every setting a program of the product reads.
std::span<const KnownSetting> KnownSettings();

// What is wrong with the settings file, one message each in the current language.
QStringList SettingsProblems();

// Writes SettingsProblems to standard error, each line starting "`program`: ", the first time
// in the process it is called, and gives them; later calls give nothing.
QStringList ReportSettingsProblemsOnce(const char* program);
// The same for a program whose texts are not loaded yet: in `language` (0 for the settings'
// or the locale's), unloaded again afterwards unless an agent holds them.
QStringList ReportSettingsProblemsOnce(const char* program, int32_t language);

}  // namespace tervane
