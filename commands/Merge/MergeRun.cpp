#include "MergeRun.h"

#include "CommandLine.h"
#include "FormatTable.h"
#include "HostInterfaces.h"
#include "MessageBox.h"
#include "PointSet.h"
#include "RunGate.h"
#include "ScanFormats.h"
#include "StringRes.h"
#include "TextIds.h"

namespace tervane {
namespace {

// Four parts cut off before a comma, and what follows the last.
constexpr int kCommandLineParts = 5;

QString Switch(const QString& file, bool inches) {
    const FileFormat* format = ScanFormatOf(file);
    return format && !format->statesUnits ? UnitsSwitchText(inches) : QString();
}

}  // namespace

MergeRun::MergeRun(CommandDialogue& dialogue, FileContext files) : CommandRun(dialogue, files) {}

void MergeRun::LoadTexts() {
    DialogTitle = GetResString(ids::kMergeCaption);
    StatusCaption = GetResString(ids::kMergeStatusCaption);
    msgBadType_ = FormatResString(ids::kMergeBadType, {ScanFormatNames()});
    msgNotRecordable_ = GetResString(ids::kNotRecordable);
}

MergeRun::Mode MergeRun::FromCommandLine(const QString& commandLine) {
    files_.showStatus = commandLine.isEmpty();
    Interactive = false;
    commandLine_ = commandLine;
    try {
        const QStringList parts =
            CutCommandLine(commandLine, kCommandLineParts, QStringLiteral("frmAppend"));
        const qsizetype commas = parts.size() - 1;
        FileAInches = FileBInches = dialogue_.HostInches();
        if (dialogue_.Gone()) {
            return Mode::Gone;
        }
        if (commandLine.isEmpty()) {
            Interactive = true;
            return Mode::Operator;
        }
        if ((commas != 2 && commas != 3) || parts.back().isEmpty()) {
            return RefuseInstruction(GetResString(ids::kInstructionParts));
        }
        FileC = parts[2];
        QString unknownA, unknownB;
        const char switchA = TakeSwitch(parts[0], FileA, FileAInches, unknownA);
        const char switchB = TakeSwitch(parts[1], FileB, FileBInches, unknownB);
        if (!unknownA.isEmpty() || !unknownB.isEmpty()) {
            return RefuseInstruction(FormatResString(ids::kInstructionUnitsSwitch,
                                                     {unknownA.isEmpty() ? unknownB : unknownA}));
        }
        if (FileA.isEmpty() || FileB.isEmpty() || FileC.isEmpty()) {
            return RefuseInstruction(GetResString(ids::kInstructionParts));
        }
        if (FileA == FileB) {
            return RefuseInstruction(GetResString(ids::kInstructionSameSources));
        }
        // A merge the run will refuse gets no questions first.
        if (!ScanFormatOf(FileA) || !ScanFormatOf(FileB) || !ScanFormatOf(FileC)) {
            return Mode::Playback;
        }
        if (!AskMissingUnits(switchA, FileA, FileAInches) ||
            !AskMissingUnits(switchB, FileB, FileBInches)) {
            return Mode::Gone;
        }
        return Mode::Playback;
    } catch (const HostError& e) {
        return Fail(e.Text());
    }
}

MergeRun::Mode MergeRun::RefuseInstruction(const QString& reason) {
    return Refuse(QStringLiteral("Merge"), commandLine_, reason, ids::kMergeInstructionForm,
                  DialogTitle);
}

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

bool MergeRun::AskMissingUnits(char unitsSwitch, const QString& file, bool& inches) {
    // A source that records its own units needs no answer.
    if (!unitsSwitch && !ScanFormatOf(file)->statesUnits) {
        dialogue_.AskUnits(inches, file);
    }
    return !dialogue_.Gone();
}

MergeRun::Mode MergeRun::AwaitOperator() {
    try {
        dialogue_.SendCommand(QStringLiteral("PR"));
        return dialogue_.Gone() ? Mode::Gone : Mode::Operator;
    } catch (const HostError& e) {
        return Fail(e.Text());
    }
}

bool MergeRun::BoxesReady(const QString& a, const QString& b, const QString& c) {
    return !a.isEmpty() && !b.isEmpty() && !c.isEmpty() && a != b;
}

MergeRun::Outcome MergeRun::Failed(Outcome operatorOutcome) const {
    return Interactive ? operatorOutcome : Outcome::End;
}

std::optional<MergeRun::Outcome> MergeRun::Check(const QString& a, const QString& b,
                                                 const QString& c) {
    if (RunGate::Busy()) {
        return Outcome::Wait;
    }
    if (!BoxesReady(a, b, c)) {
        return Failed(Outcome::Fix);
    }
    return std::nullopt;
}

bool MergeRun::ReadSource(const QString& file, bool& inches, const FileFormat& format,
                          bool append) {
    const bool inchesWanted = dialogue_.HostInches();
    if (Interactive && !format.statesUnits) {
        inches = inchesWanted;
        dialogue_.AskUnits(inches, file);
        if (dialogue_.Gone()) {
            return false;
        }
    }
    return ReadByExtension({.path = file.toStdString(),
                            .inchesWanted = inchesWanted,
                            .fileInches = inches,
                            .append = append,
                            .caption = StatusCaption.toStdString()},
                           files_) == 0;
}

MergeRun::Outcome MergeRun::Merge(bool insertInstruction) {
    const RunGate::Hold hold;
    try {
        const FileFormat* formatA = ScanFormatOf(FileA);
        const FileFormat* formatB = ScanFormatOf(FileB);
        const FileFormat* formatC = ScanFormatOf(FileC);
        if (!formatA || !formatB || !formatC) {
            // Said before anything is read, so that no half-done merge is left behind.
            dialogue_.Message(msgBadType_, kCritical, DialogTitle);
            return dialogue_.Gone() ? Outcome::Gone : Failed(Outcome::Fix);
        }
        // A into an empty set, then B, whose points follow A's.
        const struct {
            const QString& file;
            bool& inches;
            const FileFormat& format;
            bool append;
        } sources[] = {{FileA, FileAInches, *formatA, false}, {FileB, FileBInches, *formatB, true}};
        for (const auto& source : sources) {
            const bool read = ReadSource(source.file, source.inches, source.format, source.append);
            if (dialogue_.Gone()) {
                return Outcome::Gone;
            }
            if (!read) {
                return Failed(Outcome::Fix);
            }
        }
        const bool written = WriteByExtension({.path = FileC.toStdString(),
                                               .inches = dialogue_.HostInches(),
                                               .caption = StatusCaption.toStdString()},
                                              files_) == 0;
        if (dialogue_.Gone()) {
            return Outcome::Gone;
        }
        if (!written) {
            // Reported by the writer; nothing is recorded for a merge that left no file.
            return Failed(Outcome::Fix);
        }
        if (Interactive && insertInstruction) {
            if (Recordable(FileA) && Recordable(FileB) && Recordable(FileC)) {
                dialogue_.SaveInstruction(Instruction());
            } else {
                dialogue_.Message(msgNotRecordable_, kExclamation, DialogTitle);
            }
        }
        return dialogue_.Gone() ? Outcome::Gone : Outcome::Done;
    } catch (const HostError& e) {
        if (dialogue_.Gone()) {
            return Outcome::Gone;
        }
        dialogue_.Message(e.Text(), kOkOnly, QString());
        return dialogue_.Gone() ? Outcome::Gone : Outcome::End;
    }
}

QString MergeRun::Instruction() const {
    return QStringLiteral("AG Tervane.Merge ") + FileA + Switch(FileA, FileAInches) + u',' + FileB +
           Switch(FileB, FileBInches) + u',' + FileC;
}

}  // namespace tervane
