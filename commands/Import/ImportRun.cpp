#include "ImportRun.h"

#include "CommandLine.h"
#include "FormatTable.h"
#include "HostInterfaces.h"
#include "MessageStyle.h"
#include "NumberText.h"
#include "PathBytes.h"
#include "PointSet.h"
#include "ScanFormats.h"
#include "StringRes.h"
#include "TextIds.h"
#include "WorkGate.h"

#include <memory>

namespace tervane {
namespace {

// Two parts cut off before a comma, and what follows the last.
constexpr int kCommandLineParts = 3;

// The host's point commands carry four decimals.
constexpr WrittenNumbers kPointCommandNumbers{WrittenNumbers::Kind::Decimals, 4};

}  // namespace

ImportRun::ImportRun(CommandDialogue& dialogue, FileContext files) : CommandRun(dialogue, files) {}

void ImportRun::LoadTexts() {
    DialogTitle = GetResString(ids::kImportCaption);
    statusCaption_ = GetResString(ids::kImportStatusCaption);
    msgBadType_ = GetResString(ids::kImportBadType);
}

ImportRun::Mode ImportRun::FromCommandLine(const QString& commandLine) {
    files_.showStatus = commandLine.isEmpty();
    Interactive = false;
    commandLine_ = commandLine;
    return Decide([&] {
        const QStringList parts =
            CutCommandLine(commandLine, kCommandLineParts, QStringLiteral("frmImport"));
        if (commandLine.isEmpty()) {
            Interactive = true;
            return Mode::Operator;
        }
        if (parts.size() == 2 && !parts[0].trimmed().isEmpty() && !parts[1].isEmpty()) {
            return TwoPartForm(parts);
        }
        return RefuseInstruction(GetResString(ids::kInstructionParts));
    });
}

QString ImportRun::HostErrorText(const HostError& e) const {
    // This command's report joins number and description without blanks.
    return QString::number(e.number) + u'-' + e.description;
}

ImportRun::Mode ImportRun::RefuseInstruction(const QString& reason) {
    return Refuse(QStringLiteral("Import"), commandLine_, reason, ids::kImportInstructionForm,
                  DialogTitle);
}

ImportRun::Mode ImportRun::TwoPartForm(const QStringList& parts) {
    const UnitsSwitch units = SplitUnitsSwitch(
        parts[0].trimmed(), [](const QString& path) { return ScanFormatOf(path) != nullptr; });
    if (!units.unknownSwitch.isEmpty()) {
        return RefuseInstruction(
            FormatResString(ids::kInstructionUnitsSwitch, {units.unknownSwitch}));
    }
    ImportFile = units.path;
    const QString array = parts[1].toUpper();
    if (array == QLatin1String("INTERNAL")) {
        InternalArray = true;
    } else if (array == QLatin1String("USER") || array == QLatin1String("USERS")) {
        InternalArray = false;
    } else {
        return RefuseInstruction(FormatResString(ids::kInstructionArray, {parts[1]}));
    }
    FileInches = units.units ? units.units == 'I' : HostInches();
    return Mode::Playback;
}

std::optional<Outcome> ImportRun::Check(const QStringList& boxes) {
    if (Interactive && boxes.value(kFileBox).isEmpty()) {
        return Outcome{Outcome::Kind::Fix, kFileBox};
    }
    if (RunGate().Busy()) {
        return Outcome{Outcome::Kind::Wait};
    }
    return std::nullopt;
}

Outcome ImportRun::Run(bool insertInstruction) {
    const WorkGate::Hold hold(RunGate());
    const Outcome outcome = Carry([&] { return Import(insertInstruction); });
    // The status window goes after the read and the sends, and after any failure.
    files_.ui.DestroyStatus();
    return outcome;
}

Outcome ImportRun::Import(bool insertInstruction) {
    const FileFormat* format = ScanFormatOf(ImportFile);
    if (!format) {
        Message(msgBadType_, kCritical, QString());
        return Fix(kFileBox);
    }
    BeginReceipt(QStringLiteral("Import"));
    const bool inchesWanted = HostInches();
    if (Interactive && !StatesUnits(*format, ImportFile)) {
        // No question about a file that cannot be read.
        if (!CanOpen(ImportFile)) {
            return Fix(kFileBox);
        }
        FileInches = inchesWanted;
        // No file name: the units dialog keeps its own frame caption.
        AskUnits(FileInches, QString());
    }
    const bool read = Read({.path = PathBytes(ImportFile),
                            .inchesWanted = inchesWanted,
                            .fileInches = FileInches,
                            .caption = statusCaption_.toStdString()});
    if (!read) {
        return Fix(kFileBox);
    }
    const int32_t sent = SendPoints();
    NoteSent(sent, InternalArray ? QStringLiteral("INTERNAL") : QStringLiteral("USER"),
             inchesWanted, kPointCommandNumbers);
    if (sent < files_.points.PointCount) {
        // Stopped by the operator: the host has these points and no more, and a part program
        // must not replay an import that did not happen.
        files_.ui.DestroyStatus();
        Message(FormatResString(ids::kImportStopped,
                                {QString::number(sent), QString::number(files_.points.PointCount)}),
                kInformation, DialogTitle);
        DeliverReceipt(statusCaption_, false);  // the message has told the operator
        return Outcome{Outcome::Kind::Done};
    }
    if (Interactive && insertInstruction) {
        Record(Instruction(), {ImportFile}, DialogTitle);
    }
    DeliverReceipt(statusCaption_);
    return Outcome{Outcome::Kind::Done};
}

void ImportRun::ReportHostError(const HostError& e) {
    files_.ui.DestroyStatus();
    CommandRun::ReportHostError(e);
}

int32_t ImportRun::SendPoints() {
    ScanPointSet& points = files_.points;
    const int32_t count = points.PointCount;
    const auto sentLine = [&](int32_t sent) {
        return FormatResString(ids::kImportSent, {QString::number(sent), QString::number(count)})
            .toStdString();
    };
    bool stopped = false;
    // The offer goes with this call, however it ends.
    const std::unique_ptr<FileUi, void (*)(FileUi*)> offer(
        files_.showStatus ? &files_.ui : nullptr, [](FileUi* ui) { ui->OfferStatusCancel({}); });
    if (files_.showStatus) {
        files_.ui.SetStatusCaption(statusCaption_.toStdString());
        files_.ui.ShowStatus(sentLine(0));
        // The operator's Cancel aborts the point on its way, as the host's own cancel would,
        // and sends no more.
        files_.ui.OfferStatusCancel([&] {
            stopped = true;
            dialogue_.CancelCommand();
        });
    }
    int32_t sent = 0;
    for (int32_t i = 1; i <= count && !stopped; ++i) {
        // A point the host cancels or aborts leaves the rest to go; an ended command does not.
        const double* p = points.ScanPoints.Row(i);
        if (!SendCommand(PointCommand(p[0], p[1], p[2])) && stopped) {
            break;
        }
        sent = i;
        files_.ui.SetProgress(static_cast<int>(int64_t{i} * 100 / count));
        if (files_.showStatus && (i % 256 == 0 || i == count)) {
            files_.ui.ShowStatus(sentLine(i));
            // A host that completes each point at once leaves the loop no turn: Cancel needs one.
            files_.ui.Serve();
        }
    }
    return sent;
}

QString ImportRun::PointCommand(double x, double y, double z) const {
    char text[3 * kMaxNumberText + 16];
    char* out = text;
    const char* prefix = InternalArray ? "BM INTERNAL," : "BM ";
    for (const char* c = prefix; *c; ++c) {
        *out++ = *c;
    }
    out = WriteFixed(out, x, kPointCommandNumbers.digits);
    *out++ = ',';
    out = WriteFixed(out, y, kPointCommandNumbers.digits);
    *out++ = ',';
    out = WriteFixed(out, z, kPointCommandNumbers.digits);
    return QString::fromLatin1(text, out - text);
}

QString ImportRun::Instruction() const {
    const FileFormat* format = ScanFormatOf(ImportFile);
    const bool askedUnits = format && !StatesUnits(*format, ImportFile);
    return QStringLiteral("AG Tervane.Import ") + ImportFile +
           (askedUnits ? UnitsSwitchText(FileInches) : QString()) +
           (InternalArray ? QStringLiteral(",INTERNAL") : QStringLiteral(",USER"));
}

}  // namespace tervane
