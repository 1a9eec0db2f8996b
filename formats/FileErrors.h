// The errors a reader or writer reports. They are thrown inside a read or write and caught by
// its run (FileRun.h), which shows them; they never reach the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tervane {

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

struct FileError {
    int number;
    std::string description;
    // A system error: the system's text stands first in the description, then ": " and this
    // subject (the path), so that a report can give the text in the operator's language.
    bool system = false;
    std::string subject = {};
};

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
FileError LineError(int number, std::string_view what, int64_t line, std::string_view path);

// A fault at a byte of a binary body: <what> (byte 1234) in /data/part.ply
FileError ByteError(int number, std::string_view what, uint64_t offset, std::string_view path);

// The readable form of offending text: at most 40 characters, control and non-ASCII bytes as
// \xNN, "..." when cut.
std::string Excerpt(std::string_view text);

}  // namespace tervane
