// Buffered sequential input of a text file and the shared field tokenizer of the text formats.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FileDescriptor.h"

namespace tervane {

class TextInput {
public:
    static constexpr size_t kBufferSize = size_t{1} << 20;
    // The buffer of the inputs opened from now on, kBufferSize unless set; also the longest
    // line. A fuzzer sets a small one, so that each input costs no fresh megabyte.
    static void SetBufferSize(size_t size);
    // A field longer than this cannot be a number; the tokenizer stops there so that a huge
    // line of garbage costs no more memory than the buffer.
    static constexpr size_t kMaxFieldLength = 1024;

    // Opens `path` for reading, a relative one in `folder` (InFolder); throws FileError, which
    // names the path as given, when it cannot, or when it is anything but a regular file (a
    // folder, a FIFO or a device would never end, or block the program). A final end-of-file
    // byte (0x1A), left by older systems, is not read.
    explicit TextInput(std::string path, std::string_view folder = {});
    ~TextInput();
    TextInput(const TextInput&) = delete;
    TextInput& operator=(const TextInput&) = delete;

    const std::string& Path() const { return path_; }
    uint64_t Length() const { return length_; }
    uint64_t Consumed() const { return bufferOffset_ + pos_; }
    // Line number (from 1) of the next byte to be read.
    int64_t Line() const { return line_; }
    // At the end of the input: the number of its last line, the one a final line end closes.
    int64_t LastLine() const;

    // True when not a single byte is left, not even a line end.
    bool AtEnd();

    struct Field {
        std::string_view text;  // valid until the next call
        int64_t line = 0;
        bool tooLong = false;  // the field was cut at kMaxFieldLength
    };

    // The next field of a stream of fields separated by commas, blanks, tabs and line ends, as
    // a number (see ParseNumber). Blanks, tabs and line ends before a field are skipped; after
    // it, blanks and one comma or one line end are consumed; two commas in a row give an empty
    // field. `field.line` is the field's line (at the end, the last line); when the result is not
    // Number, `field.text` holds the field (cut at kMaxFieldLength), for the error report.
    enum class NumberResult { Number, End, NotANumber, OutOfRange };
    NumberResult NextNumber(double& value, Field& field);

    // The next line without its end (CR LF, LF or CR), valid until the next call; false at the
    // end of the input. A UTF-8 byte-order mark at the start of the file is skipped. Throws
    // FileError when a line is longer than the buffer. Line() is then the line's number + 1.
    bool NextLine(std::string_view& line);

    // Whole lines at once, for a reader that cuts them on other threads: the bytes from here up
    // to and with the last line end read within `most` bytes (the rest of the file at its end;
    // a longer line whole), valid until the next call; false at the end of the input. CutLine cuts
    // them into the lines NextLine gives; Passed(n) then counts those n lines into Line(), before
    // the next call. Throws FileError as NextLine does when a line is longer than the buffer.
    bool NextLines(std::string_view& lines, size_t most = SIZE_MAX);
    void Passed(int64_t lines) { line_ += lines; }
    // The first line of `lines` (as NextLines gives them) without its end; `lines` then starts
    // after that end.
    static std::string_view CutLine(std::string_view& lines);

    // For a file whose body is binary: its last byte is data even when it is 0x1A. Call before
    // the first read.
    void KeepFinalByte();
    // Whether the file ends in 0x1A, read or not.
    bool EndsInEofMark() const { return endsInMark_; }
    // The next `n` bytes (n at most the buffer size), valid until the next call; nullptr when
    // the file ends first. Line() does not count the line ends among them.
    const char* Take(size_t n);
    // Passes over `n` bytes; false when the file ends first.
    bool Skip(uint64_t n);

private:
    void SkipByteOrderMark();
    bool SkipToField();  // false at the end of the input
    void ScanField(Field& field);
    void ConsumeDelimiter();

    // Keeps the bytes from pos_ on, moved to the buffer's start, and reads more behind them.
    // False when no byte was added: the file has no more.
    bool Refill();

    std::string path_;
    FileDescriptor fd_;
    std::unique_ptr<char[]> buffer_;
    size_t bufferSize_ = kBufferSize;
    size_t pos_ = 0;
    size_t end_ = 0;
    uint64_t bufferOffset_ = 0;  // file offset of buffer_[0]
    uint64_t length_ = 0;
    bool endsInMark_ = false;
    uint64_t limit_ = UINT64_MAX;  // bytes to read at most: the file without its 0x1A
    int64_t line_ = 1;
    bool eof_ = false;
    bool started_ = false;  // the byte-order mark has been looked for
    char field_[kMaxFieldLength + 1];
};

}  // namespace tervane
