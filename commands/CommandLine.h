// Cutting the command lines of played-back instructions, shared by every command.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tervane {

// The parts of a command line cut at its commas: the first as written, every later one
// trimmed; paths keep their letter case. Throws HostError 9 (source `source`) when the line
// has more than `maxParts` parts.
QStringList CutCommandLine(const QString& commandLine, int maxParts, const QString& source);

// A units switch at the end of a command-line part: the part, trimmed, ends with a blank and
// "/I" or "/M" in either case. Gives the path before it, trimmed, and 'I' or 'M'; else the part
// unchanged and 0. With `known`, which tells a path of a format the command reads, two slips
// whose intent is plain are taken as meant: a switch without its blank ("a.csv/I", where
// "a.csv" is known and "a.csv/I" is not), and a blank and a slash with one or two letters
// that are no switch ("a.csv /X") are reported in `unknownSwitch` instead of read as a path.
struct UnitsSwitch {
    QString path;
    char units = 0;
    QString unknownSwitch;  // "/X"
};
UnitsSwitch SplitUnitsSwitch(const QString& part,
                             const std::function<bool(const QString&)>& known = {});

// False for a path an instruction cannot hold: one with a comma or a control character, where
// playback would cut it.
bool Recordable(const QString& path);

// " /I" or " /M", the switch that records a file's units in an instruction.
QString UnitsSwitchText(bool inches);

}  // namespace tervane
