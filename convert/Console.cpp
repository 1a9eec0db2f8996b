/*
 * Puts the converter's messages, receipts and progress line on the standard streams. ConsoleUi
 * keeps a label that ShowStatus sets and SetProgress draws in front of the bar, and it remembers
 * whether an unfinished progress line is on the screen. ShowError and ConsoleDialogue::Message
 * therefore call EndLine before they print. Both also add their line to the shared `errors` list,
 * by which a caller can tell that something went wrong.
 */
#include "Console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <QJsonDocument>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "Arguments.h"
#include "PathBytes.h"
#include "Receipt.h"
#include "StringRes.h"
#include "TextIds.h"

namespace tervane {
namespace {

// PathBytes, not the locale, makes the bytes, so a file's name comes out as it was given.
void Line(FILE* stream, const QString& text) {
    const std::string bytes = PathBytes(text) + '\n';
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

}  // namespace

void Say(const QString& text) {
    Line(stderr, QStringLiteral("tervane-convert: ") + text);
}

void Warn(const QString& subject, const QString& text) {
    Say(subject + QStringLiteral(": ") + FormatResString(ids::kConvertWarning, {text}));
}

void Print(const QString& text) {
    Line(stdout, text);
}

int WriteReceipts(const QString& path, const QJsonArray& receipts) {
    const QByteArray json = QJsonDocument(receipts).toJson();
    QString why;
    if (path == QLatin1String("-")) {
        // Output is buffered and may fail only when flushed, so a full count from fwrite is not
        // enough. errno is read straight after the call that failed.
        if (std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout) !=
                static_cast<size_t>(json.size()) ||
            std::fflush(stdout) != 0) {
            why = SystemErrorWords(errno);
        }
    } else {
        why = WriteReceiptFile(path, json, {});
    }
    if (why.isEmpty()) {
        return kExitOk;
    }
    Say(FormatResString(ids::kConvertReceiptUnwritable, {path, why}));
    return kExitFailed;
}

QString MiddleShortened(const QString& text, int width) {
    if (text.size() <= width) {
        return text;
    }
    // Too narrow for a start, an ellipsis and an end: only the end is kept, and nothing for a
    // width of zero or less.
    if (width < 4) {
        return text.right(std::max(width, 0));
    }
    // One place goes to the ellipsis and a third of the rest to the start: width 10 gives 3 + 1 +
    // 6.
    const int head = (width - 1) / 3;
    return text.left(head) + QChar(0x2026) + text.right(width - 1 - head);
}

int TerminalColumns() {
    winsize size{};
    // Asks about standard error because the progress line is drawn there. A width of 0 counts as
    // unknown.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    bool ok = false;
    const int columns = qEnvironmentVariableIntValue("COLUMNS", &ok);
    return ok && columns > 0 ? columns : 80;
}

std::string ConsoleUi::Text(int id) {
    return GetResString(id).toStdString();
}

void ConsoleUi::ShowStatus(const std::string& line) {
    // The line names the file as the status window would; the console names it whole, as
    // far as the terminal allows.
    const QString writing = GetResString(ids::kStatusWriting);
    // Compared in the current language; a line that does not begin with the writing text counts as
    // reading.
    const bool write = QString::fromStdString(line).startsWith(writing);
    label_ =
        (write ? writing : GetResString(ids::kStatusReading)) + u' ' + (write ? output_ : input_);
}

void ConsoleUi::SetProgress(int percent) {
    if (!bar_) {
        return;
    }
    const int columns = TerminalColumns();
    // With 80 columns the bar is 20 wide, 50 percent fills 10 of it, and the label gets 80 - 20 -
    // 9 = 51.
    const int width = std::clamp(columns / 4, 10, 30);
    const int filled = std::clamp(percent, 0, 100) * width / 100;
    // The label, a blank, "[" bar "]", a blank and "100%"; one column spare for the cursor.
    const QString label = MiddleShortened(label_, columns - width - 9);
    // The carriage return draws over the previous line, and the closing escape sequence erases
    // what a longer one left behind.
    const std::string text = "\r" + PathBytes(label) + " [" + std::string(filled, '#') +
                             std::string(width - filled, ' ') + "] " +
                             QStringLiteral("%1%").arg(percent, 3).toStdString() + "\x1b[K";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    shown_ = true;
}

void ConsoleUi::ShowError(const std::string& operation, const std::string& message) {
    EndLine();
    const QString line = PathText(operation) + QStringLiteral(": ") + PathText(message);
    Say(line);
    errors << line;
}

std::optional<std::string> ConsoleUi::SystemText(int errnoValue) {
    return SystemErrorUtf8(errnoValue);
}

std::optional<std::string> ConsoleUi::LocalText(int id) {
    return LibraryTextUtf8(id);
}

void ConsoleUi::EndLine() {
    if (shown_) {
        std::fputc('\n', stderr);
        shown_ = false;
    }
}

void ConsoleDialogue::Message(const QString& text, int, const QString& title) {
    ui_.EndLine();
    const QString line = subject_ + QStringLiteral(": ") +
                         (title.isEmpty() ? QString() : title + QStringLiteral(": ")) + text;
    Say(line);
    ui_.errors << line;
}

}  // namespace tervane
