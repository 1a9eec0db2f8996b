/*
 * Converts one measurement file to another format by reading it into the point set and writing
 * that out, or only reads it for information. A run is set up from a command line, from values
 * handed in directly or by the operator; each way fills the same members for the paths, units and
 * probe radius, which Run and Inspect then use. Playback input is vetted while the mode is
 * decided, whereas an operator's boxes are vetted in Check, which has to come before Run. Both
 * kinds of work hold the run gate, and a failed read ends them before anything is written or
 * noted.
 */
#include "OutputToRun.h"

#include "CommandLine.h"
#include "FormatTable.h"
#include "HostInterfaces.h"
#include "MessageStyle.h"
#include "PathBytes.h"
#include "PointSet.h"
#include "StringRes.h"
#include "TextIds.h"
#include "WorkGate.h"

namespace tervane {
namespace {

// Gives null for a path whose format is not known; the callers test for that before using the
// result.
const FileFormat* FormatOf(const QString& path) {
    return FormatOfPath(PathBytes(path));
}

// Five parts cut off before a comma, and what follows the last. The longest form accepted has five
// parts, so one more is kept to let a line with too many commas be told apart and refused.
constexpr int kCommandLineParts = 6;

// False both for an unknown format and for one that can only be written. It also serves as the
// path test when a units switch is split off.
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
}

OutputToRun::Mode OutputToRun::FromCommandLine(const QString& commandLine) {
    files_.showStatus = commandLine.isEmpty();
    Interactive = false;
    commandLine_ = commandLine;
    return Decide([&] {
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
        // Four parts pass even if the last is empty, but a fifth must hold text. Two commas match
        // neither form and are refused.
        if (commas == 3 || (commas == 4 && !parts[4].isEmpty())) {
            return FourPartForm(parts);
        }
        return RefuseInstruction(GetResString(ids::kInstructionParts));
    });
}

// Playback without a command line. An input that cannot be read or an output of unknown format
// ends the run with no message, and the caller's `fileInches` is taken as it stands because
// playback asks no units question.
OutputToRun::Mode OutputToRun::FromValues(const QString& input, const QString& output,
                                          bool fileInches) {
    files_.showStatus = false;
    Interactive = false;
    commandLine_.clear();
    return Decide([&] {
        InputFile = input;
        OutputFile = output;
        FileInches = fileInches;
        const FileFormat* format = FormatOf(OutputFile);
        if (!Readable(InputFile) || !format) {
            return Mode::End;
        }
        if (format->needsProbeRadius) {
            AskProbeRadius();
        }
        return Mode::Playback;
    });
}

OutputToRun::Mode OutputToRun::RefuseInstruction(const QString& reason) {
    return Refuse(QStringLiteral("OutputTo"), commandLine_, reason, ids::kOutputToInstructionForm,
                  DialogTitle);
}

// The output format is not known yet when the dialog opens, so the radius is fetched here whatever
// file is chosen later.
OutputToRun::Mode OutputToRun::AwaitOperator() {
    return Decide([&] {
        AskProbeRadius();
        return Mode::Operator;
    });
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
    // A switch decides over the host's setting: 'I' gives inches, any other letter does not, and
    // only a missing switch falls back to the host's units.
    FileInches = units.units ? units.units == 'I' : HostInches();
    const FileFormat* output = FormatOf(OutputFile);
    if (!output) {
        Message(msgBadCommandLineOutput_, kCritical, QString());
        return Mode::End;
    }
    // The probe is asked for only when the output format records it, so other conversions do not
    // depend on it.
    if (output->needsProbeRadius) {
        AskProbeRadius();
    }
    return Mode::Playback;
}

// Only the first two parts supply values here. The input path is taken whole, without splitting
// off a units switch, and the radius comes from ProbeDiameter() as in the other forms.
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
    AskProbeRadius();
    // With no switch in this form, a file that records no units is read as not being in inches,
    // whatever the host uses.
    FileInches = false;
    return Mode::Playback;
}

void OutputToRun::AskProbeRadius() {
    // The writer takes a radius, so the diameter is halved: 6.0 becomes 3.0.
    ProbeRadius = ProbeDiameter() * 0.5;
}

Outcome OutputToRun::Failed(const QString& message, const QString& title, int box) {
    // Only a null string suppresses the message; an empty string that is not null would still be
    // shown.
    if (!message.isNull()) {
        Message(message, kCritical, title);
    }
    return Fix(box);
}

std::optional<Outcome> OutputToRun::Check(const QStringList& boxes) {
    if (RunGate().Busy()) {
        return Outcome{Outcome::Kind::Wait};
    }
    // Emptiness is judged by the boxes' text but the later tests use InputFile and OutputFile, so
    // the boxes must have been taken into those members before this is called.
    return Guard(std::optional<Outcome>(Outcome{Outcome::Kind::Gone}),
                 [&]() -> std::optional<Outcome> {
                     if (boxes.value(kInputBox).isEmpty()) {
                         return Failed(msgNoInput_, DialogTitle, kInputBox);
                     }
                     if (boxes.value(kOutputBox).isEmpty()) {
                         return Failed(msgNoOutput_, DialogTitle, kOutputBox);
                     }
                     if (OutputFile == InputFile) {
                         return Failed(msgSameFile_, DialogTitle, kOutputBox);
                     }
                     const FileFormat* input = FormatOf(InputFile);
                     const FileFormat* output = FormatOf(OutputFile);
                     if (!input) {
                         // A null message: the operator is sent back to the input box without
                         // being told anything.
                         return Failed(QString(), QString(), kInputBox);
                     }
                     // CanWrite needs both formats, so the null tests have to come first.
                     if (!output || !CanWrite(*input, *output)) {
                         return Failed(msgBadOutput_, QString(), kOutputBox);
                     }
                     return std::nullopt;
                 });
}

Outcome OutputToRun::Run(bool insertInstruction) {
    const WorkGate::Hold hold(RunGate());
    return Carry([&] { return Convert(insertInstruction); });
}

// Reads the input without writing a file or asking for units, so FileInches must already be set
// for a file that records none. The test of the format comes first, and Read is not called for one
// that cannot be read.
Outcome OutputToRun::Inspect() {
    const WorkGate::Hold hold(RunGate());
    return Carry([&] {
        BeginReceipt(QStringLiteral("Info"));
        const bool read = Readable(InputFile) && Read({.path = PathBytes(InputFile),
                                                       .inchesWanted = HostInches(),
                                                       .fileInches = FileInches,
                                                       .caption = StatusCaption.toStdString()});
        if (!read) {
            return Fix(kInputBox);
        }
        NoteRead(HostInches());
        return Outcome{Outcome::Kind::Done};
    });
}

Outcome OutputToRun::Convert(bool insertInstruction) {
    BeginReceipt(QStringLiteral("OutputTo"));
    // Must not be null, as it is used unchecked below; Check and the playback forms turn away an
    // input of unknown format before the run.
    const FileFormat* input = FormatOf(InputFile);
    const bool inchesWanted = HostInches();
    if (Interactive && input->Readable() && !StatesUnits(*input, InputFile)) {
        // No question about a file that cannot be read.
        if (!CanOpen(InputFile)) {
            return Fix(kInputBox);
        }
        // The host's units are the preset answer. The member keeps what the operator chooses, for
        // the read below and for the recorded instruction.
        FileInches = inchesWanted;
        AskUnits(FileInches, InputFile);
    }
    // A format that is written only has nothing to read: the run stops as after a failed
    // read, without a message.
    const bool read = input->Readable() && Read({.path = PathBytes(InputFile),
                                                 .inchesWanted = inchesWanted,
                                                 .fileInches = FileInches,
                                                 .caption = StatusCaption.toStdString()});
    if (!read) {
        return Fix(kInputBox);
    }
    const bool written = Write({.path = PathBytes(OutputFile),
                                .inches = HostInches(),
                                .probeRadius = ProbeRadius,
                                .caption = StatusCaption.toStdString()});
    if (!written) {
        // Only an operator has an output box to go back to. Either way the return comes before the
        // instruction is recorded and the receipt delivered.
        return Interactive ? Fix(kOutputBox) : Outcome{Outcome::Kind::Done};
    }
    if (Interactive && insertInstruction) {
        Record(Instruction(), {InputFile, OutputFile}, DialogTitle);
    }
    DeliverReceipt(StatusCaption);
    return Outcome{Outcome::Kind::Done};
}

// The error's own text is shown with a null title instead of DialogTitle.
void OutputToRun::ReportHostError(const HostError& e) {
    Message(e.Text(), kCritical, QString());
}

// Writes the two-part form, with a switch only if the input records no units. The probe radius is
// left out because playback fetches it again when the output format needs it.
QString OutputToRun::Instruction() const {
    const FileFormat* format = FormatOf(InputFile);
    const bool askedUnits = format && !StatesUnits(*format, InputFile);
    return QStringLiteral("AG Tervane.OutputTo ") + InputFile +
           (askedUnits ? UnitsSwitchText(FileInches) : QString()) + u',' + OutputFile;
}

}  // namespace tervane
