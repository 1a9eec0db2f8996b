#include "OutputToRun.h"

#include "CommandLine.h"
#include "FormatTable.h"
#include "HostInterfaces.h"
#include "MessageBox.h"
#include "PointSet.h"
#include "RunGate.h"
#include "StringRes.h"
#include "TextIds.h"

namespace tervane {
namespace {

const FileFormat* FormatOf(const QString& path) {
    return FormatOfPath(path.toStdString());
}

constexpr int kCommandLineParts = 6;

bool Readable(const QString& path) {
    const FileFormat* format = FormatOf(path);
    return format && format->Readable();
}

}  // namespace

OutputToRun::OutputToRun(CommandDialogue& dialogue, FileContext files)
    : CommandRun(dialogue, files) {}

void OutputToRun::LoadTexts() {
    DialogTitle = GetResString(ids::kOutputToCaption);
    StatusCaption = GetResString(ids::kOutputToStatusCaption);
    msgNoInput_ = GetResString(ids::kOutputToNoInput);
    msgNoOutput_ = GetResString(ids::kOutputToNoOutput);
    msgSameFile_ = GetResString(ids::kOutputToSameFile);
    msgBadOutput_ = GetResString(ids::kOutputToBadOutput);
    msgBadCommandLineOutput_ = GetResString(ids::kOutputToBadCommandLineOutput);
    msgNotRecordable_ = GetResString(ids::kNotRecordable);
}

OutputToRun::Mode OutputToRun::FromCommandLine(const QString& commandLine) {
    files_.showStatus = commandLine.isEmpty();
    Interactive = false;
    commandLine_ = commandLine;
    try {
        const QStringList parts =
            CutCommandLine(commandLine, kCommandLineParts, QStringLiteral("frmOutputTo"));
        const qsizetype commas = parts.size() - 1;
        if (commandLine.isEmpty()) {
            Interactive = true;
            return Mode::Operator;
        }
        if (commas == 1 && !parts[1].isEmpty()) {
            return TwoPartForm(parts);
        }
        if (commas == 3 || (commas == 4 && !parts[4].isEmpty())) {
            return FourPartForm(parts);
        }
        return RefuseInstruction(GetResString(ids::kInstructionParts));
    } catch (const HostError& e) {
        return Fail(e.Text());
    }
}

OutputToRun::Mode OutputToRun::RefuseInstruction(const QString& reason) {
    return Refuse(QStringLiteral("OutputTo"), commandLine_, reason, ids::kOutputToInstructionForm,
                  DialogTitle);
}

OutputToRun::Mode OutputToRun::AwaitOperator() {
    try {
        return AskProbeRadius() ? Mode::Operator : Mode::Gone;
    } catch (const HostError& e) {
        return Fail(e.Text());
    }
}

OutputToRun::Mode OutputToRun::TwoPartForm(const QStringList& parts) {
    OutputFile = parts[1];
    const UnitsSwitch units = SplitUnitsSwitch(parts[0], Readable);
    if (!units.unknownSwitch.isEmpty()) {
        return RefuseInstruction(
            FormatResString(ids::kInstructionUnitsSwitch, {units.unknownSwitch}));
    }
    InputFile = units.path;
    // Refused before any question: nothing would be read.
    if (!Readable(InputFile)) {
        return RefuseInstruction(FormatResString(ids::kInstructionNotRead, {InputFile.trimmed()}));
    }
    FileInches = units.units ? units.units == 'I' : dialogue_.HostInches();
    const FileFormat* output = FormatOf(OutputFile);
    if (!output) {
        dialogue_.Message(msgBadCommandLineOutput_, kCritical, QString());
        return dialogue_.Gone() ? Mode::Gone : Mode::End;
    }
    if (output->needsProbeRadius && !AskProbeRadius()) {
        return Mode::Gone;
    }
    return Mode::Playback;
}

OutputToRun::Mode OutputToRun::FourPartForm(const QStringList& parts) {
    InputFile = parts[0];
    OutputFile = parts[1];
    if (!Readable(InputFile)) {
        return RefuseInstruction(FormatResString(ids::kInstructionNotRead, {InputFile.trimmed()}));
    }
    // Only a file that records the probe is written from this form.
    const FileFormat* output = FormatOf(OutputFile);
    if (!output || !output->needsProbeRadius) {
        return RefuseInstruction(msgBadCommandLineOutput_);
    }
    if (!AskProbeRadius()) {
        return Mode::Gone;
    }
    FileInches = false;
    return Mode::Playback;
}

bool OutputToRun::AskProbeRadius() {
    const double diameter = dialogue_.ProbeDiameter();
    if (dialogue_.Gone()) {
        return false;
    }
    ProbeRadius = diameter * 0.5;
    return true;
}

OutputToRun::Outcome OutputToRun::Failed(const QString& message, const QString& title,
                                         Outcome operatorOutcome) {
    if (!message.isNull()) {
        dialogue_.Message(message, kCritical, title);
        if (dialogue_.Gone()) {
            return Outcome::Gone;
        }
    }
    return Interactive ? operatorOutcome : Outcome::End;
}

std::optional<OutputToRun::Outcome> OutputToRun::Check(const QString& inputBox,
                                                       const QString& outputBox) {
    if (RunGate::Busy()) {
        return Outcome::Wait;
    }
    if (inputBox.isEmpty()) {
        return Failed(msgNoInput_, DialogTitle, Outcome::FixInput);
    }
    if (outputBox.isEmpty()) {
        return Failed(msgNoOutput_, DialogTitle, Outcome::FixOutput);
    }
    if (OutputFile == InputFile) {
        return Failed(msgSameFile_, DialogTitle, Outcome::FixOutput);
    }
    const FileFormat* input = FormatOf(InputFile);
    const FileFormat* output = FormatOf(OutputFile);
    if (!input) {
        return Failed(QString(), QString(), Outcome::FixInput);
    }
    if (!output || !CanWrite(*input, *output)) {
        return Failed(msgBadOutput_, QString(), Outcome::FixOutput);
    }
    return std::nullopt;
}

OutputToRun::Outcome OutputToRun::Convert(bool insertInstruction) {
    const RunGate::Hold hold;
    try {
        const FileFormat* input = FormatOf(InputFile);
        const bool inchesWanted = dialogue_.HostInches();
        if (Interactive && input->Readable() && !input->statesUnits) {
            FileInches = inchesWanted;
            dialogue_.AskUnits(FileInches, InputFile);
            if (dialogue_.Gone()) {
                return Outcome::Gone;
            }
        }
        // A format that is written only has nothing to read: the run stops as after a failed
        // read, without a message.
        const bool read =
            input->Readable() && ReadByExtension({.path = InputFile.toStdString(),
                                                  .inchesWanted = inchesWanted,
                                                  .fileInches = FileInches,
                                                  .caption = StatusCaption.toStdString()},
                                                 files_) == 0;
        if (dialogue_.Gone()) {
            return Outcome::Gone;
        }
        if (!read) {
            return Interactive ? Outcome::FixInput : Outcome::End;
        }

        const bool written = WriteByExtension({.path = OutputFile.toStdString(),
                                               .inches = dialogue_.HostInches(),
                                               .probeRadius = ProbeRadius,
                                               .caption = StatusCaption.toStdString()},
                                              files_) == 0;
        if (dialogue_.Gone()) {
            return Outcome::Gone;
        }
        if (Interactive) {
            if (!written) {
                return Outcome::FixOutput;
            }
            if (insertInstruction) {
                // Playback cuts an instruction at its commas and line ends: a path holding
                // one would play back as another conversion, or none.
                if (Recordable(InputFile) && Recordable(OutputFile)) {
                    dialogue_.SaveInstruction(Instruction());
                } else {
                    dialogue_.Message(msgNotRecordable_, kExclamation, DialogTitle);
                }
            }
        }
        return Unless(Outcome::Done);
    } catch (const HostError& e) {
        if (dialogue_.Gone()) {
            return Outcome::Gone;
        }
        dialogue_.Message(e.Text(), kCritical, QString());
        return Unless(Outcome::End);
    }
}

QString OutputToRun::Instruction() const {
    const FileFormat* format = FormatOf(InputFile);
    const bool askedUnits = format && !format->statesUnits;
    return QStringLiteral("AG Tervane.OutputTo ") + InputFile +
           (askedUnits ? UnitsSwitchText(FileInches) : QString()) + u',' + OutputFile;
}

}  // namespace tervane
