#include "CommandRun.h"

#include "CommandLine.h"
#include "FormatTable.h"
#include "Help.h"
#include "MessageStyle.h"
#include "StringRes.h"
#include "TextIds.h"

namespace tervane {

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

bool CommandRun::SendCommand(const QString& command) {
    const bool completed = dialogue_.SendCommand(command);
    ThrowIfGone();
    return completed;
}

void CommandRun::SaveInstruction(const QString& instruction) {
    dialogue_.SaveInstruction(instruction);
    ThrowIfGone();
}

bool CommandRun::Read(const ReadRequest& request) {
    const bool read = ReadByExtension(request, files_) == 0;
    ThrowIfGone();
    return read;
}

bool CommandRun::CanOpen(const QString& path) {
    const bool readable = CheckReadable({.path = path.toStdString()}, files_) == 0;
    ThrowIfGone();
    return readable;
}

bool CommandRun::StatesUnits(const FileFormat& format, const QString& path) const {
    return tervane::StatesUnits(format, path.toStdString(), files_.folder);
}

bool CommandRun::Write(WriteRequest request) {
    request.textForm = PlyTextFormWanted();
    const bool written = WriteByExtension(request, files_) == 0;
    ThrowIfGone();
    return written;
}

CommandRun::Mode CommandRun::Fail(const QString& text) {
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
    SaveInstruction(instruction);
}

void CommandRun::ReportHostError(const HostError& e) {
    Message(e.Text(), kOkOnly, QString());
}

}  // namespace tervane
