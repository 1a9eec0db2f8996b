/*
 * Stands between a command's run and everything that can wait or fail: the dialogue's questions,
 * the file readers and writers, and the receipt. Each question is passed on first and followed by
 * ThrowIfGone, so a run that gets its answer back may go on using its window. CommandGone unwinds
 * to Guard, which Decide and Carry use to turn it into a Gone result. Points travel through
 * files_.points: Read fills them, and Write hands them on. BeginReceipt has to come first in a run
 * that wants a receipt, because without one the notes are skipped and DeliverReceipt returns at
 * once.
 */
#include "CommandRun.h"

#include "CommandLine.h"
#include "FormatTable.h"
#include "Help.h"
#include "MessageStyle.h"
#include "PathBytes.h"
#include "PointSet.h"
#include "StringRes.h"
#include "TextIds.h"

namespace tervane {

// The call is passed on before the check because the command can go while events are being served.
// The exception then leaves from inside the reader or writer that called Serve.
void GoneCheckingUi::Serve() {
    ui_.Serve();
    if (dialogue_.Gone()) {
        // The read or write ends here: its status window goes with the command.
        ui_.DestroyStatus();
        throw CommandGone{};
    }
}

// CommandGone is no HostError, so the inner catch blocks of Decide and Carry let it through to
// Guard.
void CommandRun::ThrowIfGone() const {
    if (dialogue_.Gone()) {
        throw CommandGone{};
    }
}

bool CommandRun::HostInches() {
    const bool inches = dialogue_.HostInches();
    ThrowIfGone();
    return inches;
}

// The check comes before the value is returned: a window unloaded during the send answers 0, which
// must not be used as a diameter.
double CommandRun::ProbeDiameter() {
    const double diameter = dialogue_.ProbeDiameter();
    ThrowIfGone();
    return diameter;
}

void CommandRun::AskUnits(bool& fileInches, const QString& fileName) {
    dialogue_.AskUnits(fileInches, fileName);
    ThrowIfGone();
}

void CommandRun::Message(const QString& text, int style, const QString& title) {
    dialogue_.Message(text, style, title);
    ThrowIfGone();
}

// False here means that the host command was cancelled or aborted while this command still lives;
// the other case has already left as CommandGone.
bool CommandRun::SendCommand(const QString& command) {
    const bool completed = dialogue_.SendCommand(command);
    ThrowIfGone();
    return completed;
}

void CommandRun::SaveInstruction(const QString& instruction) {
    dialogue_.SaveInstruction(instruction);
    ThrowIfGone();
}

// Works on a copy of the request whose two result pointers lead to locals here, so pointers a
// caller set in them are not filled.
bool CommandRun::Read(const ReadRequest& request) {
    double statedMillimetres = 0;
    LeftOut leftOut;
    ReadRequest noted = request;
    noted.fileMillimetres = &statedMillimetres;
    noted.leftOut = &leftOut;
    // Lets the receipt count this file's points alone: 100 points present and 140 after an
    // appended read give 40.
    const int32_t before = request.append ? files_.points.PointCount : 0;
    const bool read = ReadByExtension(noted, files_) == 0;
    ThrowIfGone();
    if (read && receipt_) {
        const FileFormat* format = FormatOfPath(request.path);
        const bool stated = statedMillimetres > 0;
        // A scale stated by the file wins over the caller's choice; otherwise inches give 25.4 and
        // millimetres 1. Directions count as present when there is at least one vector for each
        // point of the whole set, so 140 points with 100 vectors give false.
        receipt_->sources.append(ReceiptSource{
            .file = PathText(request.path),
            .format = format ? QString::fromUtf8(format->label) : QString(),
            .millimetres = stated ? statedMillimetres : (request.fileInches ? 25.4 : 1),
            .stated = stated,
            .points = files_.points.PointCount - before,
            .constructionPoints = leftOut.constructionPoints,
            .columnsLeftOut =
                [&] {
                    QStringList columns;
                    for (const std::string& column : leftOut.columns) {
                        columns << QString::fromStdString(column);
                    }
                    return columns;
                }(),
            .directions = files_.points.ScanVectors &&
                          files_.points.ScanVectors->Size() >= files_.points.PointCount});
    }
    return read;
}

bool CommandRun::CanOpen(const QString& path) {
    const bool readable = CheckReadable({.path = PathBytes(path)}, files_) == 0;
    ThrowIfGone();
    return readable;
}

bool CommandRun::StatesUnits(const FileFormat& format, const QString& path) const {
    // The qualification is needed: the member of the same name hides the namespace's function.
    return tervane::StatesUnits(format, PathBytes(path), files_.folder);
}

bool CommandRun::Write(WriteRequest request) {
    request.textForm = PlyTextFormWanted();
    const bool written = WriteByExtension(request, files_) == 0;
    ThrowIfGone();
    // The receipt takes the output after a successful write only, so a failed one leaves its
    // earlier entries standing.
    const FileFormat* format = FormatOfPath(request.path);
    if (written && receipt_ && format) {
        receipt_->output = PathText(request.path);
        receipt_->outputFormat = QString::fromUtf8(format->label);
        receipt_->inches = request.inches;
        receipt_->delivered = files_.points.PointCount;
        receipt_->summary = Summarize(files_.points, format->written);
    }
    return written;
}

void CommandRun::BeginReceipt(const QString& command) {
    // A fresh receipt drops the sources of an earlier run, which Read would otherwise add to.
    receipt_ = Receipt{};
    receipt_->command = command;
}

void CommandRun::NoteRead(bool inches) {
    if (receipt_) {
        receipt_->inches = inches;
        receipt_->summary = Summarize(files_.points, WrittenNumbers{});
    }
}

void CommandRun::NoteSent(int32_t sent, const QString& array, bool inches, WrittenNumbers form) {
    if (receipt_) {
        receipt_->outputFormat = array;
        receipt_->inches = inches;
        receipt_->delivered = sent;
        receipt_->summary = Summarize(files_.points, form);
    }
}

// The host's log comes first, then the file, then the status window. A HostError from the log
// leaves here, and the later two are skipped.
void CommandRun::DeliverReceipt(const QString& caption, bool show) {
    if (!receipt_) {
        return;
    }
    const QString text = ReceiptText(*receipt_);
    dialogue_.Note(text);
    ThrowIfGone();
    if (const QString file = ReceiptFileWanted(); !file.isEmpty()) {
        const auto inFolder = [&](const QString& name) {
            return PathText(InFolder(files_.folder, PathBytes(name)));
        };
        QStringList runFiles{inFolder(receipt_->output)};
        for (const ReceiptSource& source : receipt_->sources) {
            runFiles.append(inFolder(source.file));
        }
        const QString path = PathText(InFolder(files_.folder, PathBytes(file)));
        // The returned text is the reason for a failure. It is shown as a warning and delivery
        // goes on, since the run's own work is already done.
        if (const QString why = WriteReceiptFile(path, ReceiptJson(*receipt_), runFiles);
            !why.isEmpty()) {
            Message(FormatResString(ids::kReceiptNotWritten, {file, why}), kExclamation, QString());
        }
    }
    if (show && files_.showStatus) {
        files_.ui.SetStatusCaption(caption.toStdString());
        files_.ui.ShowReceipt(text.toStdString(), receipt_->UnitsSuspect());
        ThrowIfGone();
    }
}

CommandRun::Mode CommandRun::Fail(const QString& text) {
    // A host error can be the result of the command's end; then no message is shown.
    ThrowIfGone();
    Message(text, kOkOnly, QString());
    return Mode::End;
}

CommandRun::Mode CommandRun::Refuse(const QString& className, const QString& commandLine,
                                    const QString& reason, int32_t formId, const QString& title) {
    ThrowIfGone();
    const QString instruction = QStringLiteral("AG Tervane.") + className + u' ' + commandLine;
    Message(FormatResString(ids::kBadInstruction, {instruction, reason, GetResString(formId)}),
            kCritical, title);
    return Mode::End;
}

// With Fix(1) an operator returns to the second box, while a playback, which has nobody to correct
// it, ends.
Outcome CommandRun::Fix(int box) const {
    return Interactive ? Outcome{Outcome::Kind::Fix, box} : Outcome{Outcome::Kind::End};
}

void CommandRun::Record(const QString& instruction, const QStringList& paths,
                        const QString& title) {
    // Playback cuts an instruction at its commas and line ends: a path holding one would play
    // back as another command, or none.
    for (const QString& path : paths) {
        if (!Recordable(path)) {
            Message(GetResString(ids::kNotRecordable), kExclamation, title);
            return;
        }
    }
    // Reached when every path has passed, so the host gets the whole instruction or nothing. A
    // refusal is shown but not returned to the caller.
    SaveInstruction(instruction);
}

void CommandRun::ReportHostError(const HostError& e) {
    Message(e.Text(), kOkOnly, QString());
}

}  // namespace tervane
