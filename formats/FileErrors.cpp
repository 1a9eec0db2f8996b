/*
 * Turns a fault into a FileError carrying a number and a finished message, which the caller
 * throws. System errors also set the system flag and keep the path as subject; the other builders
 * leave both at their defaults. Text quoted from a file goes through Excerpt first, while paths
 * are appended as they are.
 */
#include "FileErrors.h"

#include <sys/stat.h>

#include <cerrno>

#include <cstring>

namespace tervane {

FileError SystemError(int errnoValue, std::string_view path) {
    // strerrordesc_np gives the English text whatever the process locale.
    const char* text = strerrordesc_np(errnoValue);
    // strerrordesc_np returns null for a number it does not know, so the number itself goes into
    // the message.
    std::string description = text ? text : "Unknown error " + std::to_string(errnoValue);
    description += ": ";
    description += path;
    return {errnoValue, std::move(description), true, std::string(path)};
}

// The caller must have ruled out a regular file, since one would fall through to "not a file".
FileError NotRegularFileError(unsigned mode, std::string_view path) {
    if (S_ISDIR(mode)) {
        return SystemError(EISDIR, path);
    }
    const char* kind = S_ISFIFO(mode)   ? "a FIFO"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "not a file";
    return {kErrNotRegularFile,
            std::string("Not a regular file (") + kind + "): " + std::string(path)};
}

std::string Excerpt(std::string_view text) {
    constexpr size_t kMax = 40;
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < text.size() && i < kMax; ++i) {
        // Without the unsigned cast, a byte such as 0xE9 could be negative and index hex out of
        // bounds; here it gives \xE9.
        const auto c = static_cast<unsigned char>(text[i]);
        // The backslash is escaped too, so an \xNN in the result always stands for one byte.
        if (c < 0x20 || c >= 0x7F || c == '\\') {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    // The limit counts input bytes: 40 escaped ones give 160 characters before the dots.
    if (text.size() > kMax) {
        out += "...";
    }
    return out;
}

FileError FieldError(int number, std::string_view text, int64_t line, std::string_view path) {
    // Any number but kErrNumberOutOfRange gets the "Not a number" wording.
    const char* what = number == kErrNumberOutOfRange ? "Number out of range" : "Not a number";
    std::string description = std::string(what) + ": \"" + Excerpt(text) + "\" (line " +
                              std::to_string(line) + ") in " + std::string(path);
    return {number, std::move(description)};
}

// Points count from 1: ReadDXF passes PointCount + 1, so with 3 points stored the message names
// point 4.
FileError EndInsidePointError(int32_t point, int64_t line, std::string_view path) {
    return {kErrEndInsidePoint, "Unexpected end of file inside point " + std::to_string(point) +
                                    " (line " + std::to_string(line) + ") in " + std::string(path)};
}

FileError LineError(int number, std::string_view what, int64_t line, std::string_view path) {
    return {number,
            std::string(what) + " (line " + std::to_string(line) + ") in " + std::string(path)};
}

FileError ByteError(int number, std::string_view what, uint64_t offset, std::string_view path) {
    return {number,
            std::string(what) + " (byte " + std::to_string(offset) + ") in " + std::string(path)};
}

}  // namespace tervane
