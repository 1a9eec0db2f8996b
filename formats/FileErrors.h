// The errors a reader or writer reports. They are thrown inside a read or write and caught by
// its run (FileRun.h), which shows them; they never reach the caller.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ErrorTexts.h"

namespace tervane {

class FileUi;

// The numbers of the errors readers and writers report besides the system's errno values,
// clear of those.
enum FormatError : int {
    kErrNotANumber = 1001,         // a field that is not a number
    kErrEndInsidePoint = 1002,     // the file ends before a point has all its values
    kErrNumberOutOfRange = 1003,   // a number too large for a double, or made so by the units
    kErrPointsMissing = 1004,      // the set holds fewer coordinates than points
    kErrFormatUnavailable = 1005,  // no reader or writer for the file's extension in this build
    kErrLineTooLong = 1006,        // a line longer than the reader's buffer
    kErrTooManyPoints = 1007,      // more points than the format can number
    kErrUnreadableKind = 1008,     // a kind of file the reader does not take (compressed IGES)
    kErrIncompleteEntity = 1009,   // an entity or command without a value it must have
    kErrNotRegularFile = 1010,     // a folder, FIFO, device or socket where a file belongs
    kErrValueCount = 1011,         // a line with another count of values than its format holds
    kErrNoPoint = 1012,            // a file with content but not a single point
    kErrDamagedFile = 0,           // a line of a form its format does not have
};

// A text of the errors' block (ErrorTexts.h) with the values of its %0%, %1%...: numbers,
// paths, excerpts of the file, names the file uses; nothing that needs translating. Id 0: the
// one value is the text, in the operator's language already.
struct ErrorText {
    int32_t id = 0;
    std::vector<std::string> values = {};
};

inline std::string ErrorValue(std::string_view text) {
    return std::string(text);
}
inline std::string ErrorValue(std::integral auto number) {
    return std::to_string(number);
}

template <typename... Values>
ErrorText Say(int32_t id, const Values&... values) {
    return {id, {ErrorValue(values)...}};
}

// A text the reader took from the language libraries itself: shown as it stands.
inline ErrorText Shown(std::string text) {
    return {0, {std::move(text)}};
}

// `wording` with the values put in for %0%, %1%...: in one pass, so that a value holding "%1%"
// stays as it is.
std::string FillText(std::string_view wording, const std::vector<std::string>& values);

// The English of `text`.
std::string English(const ErrorText& text);

struct FileError {
    int number;
    std::string description;  // in English
    // A system error: the system's text stands first in the description, then ": " and this
    // subject (the path), so that a report can give the text in the operator's language.
    bool system = false;
    std::string subject = {};
    // The description as texts of the language libraries: `what`, and where it lies (`where`,
    // with `what` as its %0%; id 0 when it lies in no line). Id 0 for an error without them.
    ErrorText what = {};
    ErrorText where = {};
};

// An error that lies in no line: its description is the English of `what`.
FileError ErrorOf(int number, ErrorText what);

// The description of `error` in the language of `ui`, as far as `ui` has its texts.
std::string Describe(FileUi& ui, const FileError& error);

// A system error: its errno number and text, then the path ("No such file or directory: /a.csv").
FileError SystemError(int errnoValue, std::string_view path);

// Anything but a regular file: Not a regular file (a FIFO): /tmp/scan.csv. A folder gives the
// system's EISDIR, as before.
FileError NotRegularFileError(unsigned mode, std::string_view path);

// A field that is not a number: Not a number: "abc" (line 3) in /data/part.csv
// Long or binary text is cut and escaped so that the message stays readable.
FileError FieldError(int number, std::string_view text, int64_t line, std::string_view path);

// The file ended before point `point` had all its values: Unexpected end of file inside
// point 4 (line 7) in /data/part.csv
FileError EndInsidePointError(int32_t point, int64_t line, std::string_view path);

// Any other fault of a line: <what> (line 7) in /data/part.dxf
FileError LineError(int number, ErrorText what, int64_t line, std::string_view path);

// A fault at a byte of a binary body: <what> (byte 1234) in /data/part.ply
FileError ByteError(int number, ErrorText what, uint64_t offset, std::string_view path);

// The readable form of offending text: at most 40 characters, control and non-ASCII bytes as
// \xNN, "..." when cut.
std::string Excerpt(std::string_view text);

}  // namespace tervane
