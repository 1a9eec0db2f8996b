/*
 * Merges two scan files by reading both into one point set and writing that set to a third. The
 * command line picks the mode: an empty one leaves the files to the operator, a filled one is
 * split into paths and units for playback. Check tests the run gate and the boxes beforehand, then
 * Run holds the gate while both reads and the write go through, stopping at the first that fails.
 * The units flags are members because the command line, the operator's answers, the reads and the
 * recorded instruction all share them.
 */
#include "MergeRun.h"

#include "CommandLine.h"
#include "FormatTable.h"
#include "HostInterfaces.h"
#include "MessageStyle.h"
#include "PathBytes.h"
#include "PointSet.h"
#include "ScanFormats.h"
#include "StringRes.h"
#include "TextIds.h"
#include "WorkGate.h"

namespace tervane {
namespace {

// Four parts cut off before a comma, and what follows the last.
constexpr int kCommandLineParts = 5;

}  // namespace

MergeRun::MergeRun(CommandDialogue& dialogue, FileContext files) : CommandRun(dialogue, files) {}

void MergeRun::LoadTexts() {
    DialogTitle = GetResString(ids::kMergeCaption);
    StatusCaption = GetResString(ids::kMergeStatusCaption);
    // The text has a place for the format names, so it is filled in here rather than when the
    // message is shown.
    msgBadType_ = FormatResString(ids::kMergeBadType, {ScanFormatNames()});
}

MergeRun::Mode MergeRun::FromCommandLine(const QString& commandLine) {
    files_.showStatus = commandLine.isEmpty();
    Interactive = false;
    commandLine_ = commandLine;
    return Decide([&] {
        const QStringList parts =
            CutCommandLine(commandLine, kCommandLineParts, QStringLiteral("frmAppend"));
        const qsizetype commas = parts.size() - 1;
        // Both sources start in the host's units, also in operator mode; in playback a switch or
        // an answer may replace that below.
        FileAInches = FileBInches = HostInches();
        if (commandLine.isEmpty()) {
            Interactive = true;
            return Mode::Operator;
        }
        // Two commas give A, B and C. With three, C is still the third part and the fourth must
        // not be empty. Four commas, the most the cut can yield, are refused.
        if ((commas != 2 && commas != 3) || parts.back().isEmpty()) {
            return RefuseInstruction(GetResString(ids::kInstructionParts));
        }
        FileC = parts[2];
        QString unknownA, unknownB;
        const char switchA = TakeSwitch(parts[0], FileA, FileAInches, unknownA);
        const char switchB = TakeSwitch(parts[1], FileB, FileBInches, unknownB);
        if (!unknownA.isEmpty() || !unknownB.isEmpty()) {
            // When both sources carry a bad switch, only A's is named.
            return RefuseInstruction(FormatResString(ids::kInstructionUnitsSwitch,
                                                     {unknownA.isEmpty() ? unknownB : unknownA}));
        }
        if (FileA.isEmpty() || FileB.isEmpty() || FileC.isEmpty()) {
            return RefuseInstruction(GetResString(ids::kInstructionParts));
        }
        // Compared after the switches are split off and blanks trimmed, so the same path with two
        // different switches is still refused. The comparison is exact, upper and lower case
        // included.
        if (FileA == FileB) {
            return RefuseInstruction(GetResString(ids::kInstructionSameSources));
        }
        // A merge the run will refuse gets no questions first.
        if (ScanFormatOf(FileA) && ScanFormatOf(FileB) && ScanFormatOf(FileC)) {
            // The answers must be in the members before playback starts, since ReadSource asks
            // only in operator mode.
            AskMissingUnits(switchA, FileA, FileAInches);
            AskMissingUnits(switchB, FileB, FileBInches);
        }
        return Mode::Playback;
    });
}

MergeRun::Mode MergeRun::RefuseInstruction(const QString& reason) {
    return Refuse(QStringLiteral("Merge"), commandLine_, reason, ids::kMergeInstructionForm,
                  DialogTitle);
}

// `inches` is left alone when there is no switch, so the caller's default stands: with the host in
// inches and no switch it stays true, while a switch other than 'I' makes it false.
char MergeRun::TakeSwitch(const QString& part, QString& file, bool& inches,
                          QString& unknownSwitch) {
    const UnitsSwitch units =
        SplitUnitsSwitch(part, [](const QString& path) { return ScanFormatOf(path) != nullptr; });
    unknownSwitch = units.unknownSwitch;
    file = units.path.trimmed();
    if (units.units) {
        inches = units.units == 'I';
    }
    return units.units;
}

// The file's format must be known, because the lookup is dereferenced unchecked; the caller tests
// all three files first.
void MergeRun::AskMissingUnits(char unitsSwitch, const QString& file, bool& inches) {
    // A source that records its own units needs no answer.
    if (!unitsSwitch && !StatesUnits(*ScanFormatOf(file), file)) {
        AskUnits(inches, file);
    }
}

MergeRun::Mode MergeRun::AwaitOperator() {
    return Decide([&] {
        SendCommand(QStringLiteral("PR"));
        return Mode::Operator;
    });
}

bool MergeRun::BoxesReady(const QString& a, const QString& b, const QString& c) {
    return !a.isEmpty() && !b.isEmpty() && !c.isEmpty() && a != b;
}

std::optional<Outcome> MergeRun::Check(const QStringList& boxes) {
    if (RunGate().Busy()) {
        return Outcome{Outcome::Kind::Wait};
    }
    // A list with fewer than three entries yields empty strings from value(), so it fails here
    // like an empty box.
    if (!BoxesReady(boxes.value(0), boxes.value(1), boxes.value(2))) {
        return Fix();
    }
    return std::nullopt;
}

bool MergeRun::ReadSource(const QString& file, bool& inches, const FileFormat& format,
                          bool append) {
    const bool inchesWanted = HostInches();
    if (Interactive && !StatesUnits(format, file)) {
        // No question about a file that cannot be read.
        if (!CanOpen(file)) {
            return false;
        }
        // The host's units are the answer offered first. `inches` refers to the run's own member,
        // so the operator's answer also reaches Instruction().
        inches = inchesWanted;
        AskUnits(inches, file);
    }
    return Read({.path = PathBytes(file),
                 .inchesWanted = inchesWanted,
                 .fileInches = inches,
                 .append = append,
                 .caption = StatusCaption.toStdString()});
}

Outcome MergeRun::Run(bool insertInstruction) {
    // Declared before the work starts, so the gate stays held until Carry has returned, on every
    // way out.
    const WorkGate::Hold hold(RunGate());
    return Carry([&] { return Merge(insertInstruction); });
}

Outcome MergeRun::Merge(bool insertInstruction) {
    const FileFormat* formatA = ScanFormatOf(FileA);
    const FileFormat* formatB = ScanFormatOf(FileB);
    const FileFormat* formatC = ScanFormatOf(FileC);
    if (!formatA || !formatB || !formatC) {
        // Said before anything is read, so that no half-done merge is left behind.
        Message(msgBadType_, kCritical, DialogTitle);
        return Fix();
    }
    BeginReceipt(QStringLiteral("Merge"));
    // A into an empty set, then B, whose points follow A's.
    if (!ReadSource(FileA, FileAInches, *formatA, false) ||
        !ReadSource(FileB, FileBInches, *formatB, true)) {
        return Fix();
    }
    // C is written in the host's units, the same ones both sources were read into.
    const bool written = Write(
        {.path = PathBytes(FileC), .inches = HostInches(), .caption = StatusCaption.toStdString()});
    if (!written) {
        // Reported by the writer; nothing is recorded for a merge that left no file.
        return Fix();
    }
    if (Interactive && insertInstruction) {
        Record(Instruction(), {FileA, FileB, FileC}, DialogTitle);
    }
    DeliverReceipt(StatusCaption);
    return Outcome{Outcome::Kind::Done};
}

// Writes the switch for a source that records no units, so that playback finds it in TakeSwitch
// and need not ask again.
QString MergeRun::Instruction() const {
    // A source whose file records its units is named without them.
    const auto Switch = [this](const QString& file, bool inches) {
        const FileFormat* format = ScanFormatOf(file);
        return format && !StatesUnits(*format, file) ? UnitsSwitchText(inches) : QString();
    };
    return QStringLiteral("AG Tervane.Merge ") + FileA + Switch(FileA, FileAInches) + u',' + FileB +
           Switch(FileB, FileBInches) + u',' + FileC;
}

}  // namespace tervane
