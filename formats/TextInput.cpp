#include "TextInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "FileErrors.h"
#include "FileServices.h"
#include "LineEnd.h"
#include "NumberText.h"

namespace tervane {
namespace {

enum CharClass : unsigned char { kOther, kBlank, kComma, kCr, kLf };

constexpr auto kClasses = [] {
    std::array<unsigned char, 256> t{};
    t[' '] = kBlank;
    t['\t'] = kBlank;
    t[','] = kComma;
    t['\r'] = kCr;
    t['\n'] = kLf;
    return t;
}();

inline unsigned char ClassOf(char c) {
    return kClasses[static_cast<unsigned char>(c)];
}
inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

size_t& BufferSize() {
    static size_t size = TextInput::kBufferSize;
    return size;
}

}  // namespace

void TextInput::SetBufferSize(size_t size) {
    BufferSize() = size;
}

TextInput::TextInput(std::string path, std::string_view folder)
    : path_(std::move(path)), bufferSize_(BufferSize()) {
    // Without blocking: opening a FIFO would wait for a writer.
    fd_.Reset(::open(InFolder(folder, path_).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd_.Valid()) {
        throw SystemError(errno, path_);
    }
    struct stat st {};
    if (::fstat(fd_.Get(), &st) != 0) {
        throw SystemError(errno, path_);
    }
    if (!S_ISREG(st.st_mode)) {
        throw NotRegularFileError(st.st_mode, path_);
    }
    ::fcntl(fd_.Get(), F_SETFL, ::fcntl(fd_.Get(), F_GETFL) & ~O_NONBLOCK);
    length_ = static_cast<uint64_t>(st.st_size);
    char last = 0;
    if (length_ > 0 && ::pread(fd_.Get(), &last, 1, static_cast<off_t>(length_ - 1)) == 1 &&
        last == '\x1A') {
        endsInMark_ = true;
        limit_ = --length_;
    }
    buffer_ = std::make_unique_for_overwrite<char[]>(bufferSize_);
}

TextInput::~TextInput() = default;

void TextInput::KeepFinalByte() {
    if (limit_ != UINT64_MAX) {
        limit_ = UINT64_MAX;
        ++length_;
    }
}

const char* TextInput::Take(size_t n) {
    while (end_ - pos_ < n) {
        if (n > bufferSize_ || !Refill()) {
            return nullptr;
        }
    }
    const char* taken = buffer_.get() + pos_;
    pos_ += n;
    return taken;
}

bool TextInput::Skip(uint64_t n) {
    for (;;) {
        const size_t step = static_cast<size_t>(std::min<uint64_t>(n, end_ - pos_));
        pos_ += step;
        n -= step;
        if (n == 0) {
            return true;
        }
        if (!Refill()) {
            return false;
        }
    }
}

bool TextInput::Refill() {
    if (eof_) {
        return false;
    }
    if (pos_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
        bufferOffset_ += pos_;
        end_ -= pos_;
        pos_ = 0;
    }
    while (end_ < bufferSize_) {
        size_t want = bufferSize_ - end_;
        if (limit_ != UINT64_MAX) {
            const uint64_t left = limit_ - std::min(limit_, bufferOffset_ + end_);
            want = static_cast<size_t>(std::min<uint64_t>(want, left));
            if (want == 0) {
                eof_ = true;
                break;
            }
        }
        const ssize_t n = ::read(fd_.Get(), buffer_.get() + end_, want);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw SystemError(errno, path_);
        }
        if (n == 0) {
            eof_ = true;
            break;
        }
        end_ += static_cast<size_t>(n);
        return true;
    }
    return false;
}

int64_t TextInput::LastLine() const {
    // A final line end closes the last line rather than opening another.
    const uint64_t total = bufferOffset_ + end_;
    char last = 0;
    if (line_ > 1 && total > 0 &&
        ::pread(fd_.Get(), &last, 1, static_cast<off_t>(total - 1)) == 1 && last == '\n') {
        return line_ - 1;
    }
    return line_;
}

bool TextInput::AtEnd() {
    return pos_ == end_ && !Refill();
}

bool TextInput::SkipToField() {
    for (;;) {
        if (pos_ == end_ && !Refill()) {
            return false;
        }
        const unsigned char cls = ClassOf(buffer_[pos_]);
        if (cls == kBlank || cls == kCr) {
            ++pos_;
        } else if (cls == kLf) {
            ++pos_;
            ++line_;
        } else {
            return true;
        }
    }
}

void TextInput::ScanField(Field& field) {
    field.line = line_;
    // The field runs to the next delimiter; a comma right here makes it empty. Refill keeps
    // the bytes from pos_ on, so the field's start survives it.
    size_t len = 0;
    for (;;) {
        if (pos_ + len == end_ && !Refill()) {
            break;
        }
        if (ClassOf(buffer_[pos_ + len]) != kOther) {
            break;
        }
        if (++len > kMaxFieldLength) {
            field.tooLong = true;
            break;
        }
    }
    // The caller gets a copy, so that consuming the delimiter may refill the buffer.
    std::memcpy(field_, buffer_.get() + pos_, len);
    field.text = std::string_view(field_, len);
    if (!field.tooLong) {
        pos_ += len;
        ConsumeDelimiter();
    }
}

void TextInput::ConsumeDelimiter() {
    // Blanks (a carriage return counts as one), then one comma or line feed; a comma that ends
    // its line takes the line end with it.
    bool afterComma = false;
    for (;;) {
        if (pos_ == end_ && !Refill()) {
            return;
        }
        const unsigned char cls = ClassOf(buffer_[pos_]);
        if (cls == kBlank || cls == kCr) {
            ++pos_;
            continue;
        }
        if (cls == kComma && !afterComma) {
            ++pos_;
            afterComma = true;
            continue;
        }
        if (cls == kLf) {
            ++pos_;
            ++line_;
        }
        return;
    }
}

void TextInput::SkipByteOrderMark() {
    if (!started_) {
        started_ = true;
        while (end_ - pos_ < 3 && Refill()) {
        }
        if (end_ - pos_ >= 3 && std::memcmp(buffer_.get() + pos_, "\xEF\xBB\xBF", 3) == 0) {
            pos_ += 3;
        }
    }
}

bool TextInput::NextLines(std::string_view& lines, size_t most) {
    SkipByteOrderMark();
    if (pos_ == end_ && !Refill()) {
        return false;
    }
    for (;;) {
        const char* start = buffer_.get() + pos_;
        const size_t available = end_ - pos_;
        size_t cut = available;
        if (available > most) {
            // The last line end within `most` bytes, with the LF of a CR LF there.
            cut = most;
            while (cut > 0 && start[cut - 1] != '\n' && start[cut - 1] != '\r') {
                --cut;
            }
            if (cut > 0 && start[cut - 1] == '\r' && start[cut] == '\n') {
                ++cut;
            }
            if (cut == 0) {
                cut = available;  // a longer line: up to the last line end read
            }
        }
        if (cut == available && !eof_) {
            // Back to the last line end; a CR last of what is read may be the first half of a
            // CR LF.
            if (start[cut - 1] == '\r') {
                --cut;
            }
            while (cut > 0 && start[cut - 1] != '\n' && start[cut - 1] != '\r') {
                --cut;
            }
        }
        if (cut > 0) {
            lines = std::string_view(start, cut);
            pos_ += cut;
            return true;
        }
        if (pos_ == 0 && end_ == bufferSize_) {
            throw ErrorOf(kErrLineTooLong, Say(ids::kMsgLineTooLong, line_, bufferSize_, path_));
        }
        Refill();  // at the end, the rest is the last line
    }
}

std::string_view TextInput::CutLine(std::string_view& lines) {
    const size_t i =
        static_cast<size_t>(FindLineEnd(lines.data(), lines.data() + lines.size()) - lines.data());
    const std::string_view line = lines.substr(0, i);
    const size_t terminator = i == lines.size() ? 0
                              : lines[i] == '\r' && i + 1 < lines.size() && lines[i + 1] == '\n'
                                  ? 2
                                  : 1;
    lines.remove_prefix(i + terminator);
    return line;
}

bool TextInput::NextLine(std::string_view& line) {
    SkipByteOrderMark();
    if (pos_ == end_ && !Refill()) {
        return false;
    }
    // Refill keeps the bytes from pos_ on, so the line stays whole while more is read.
    size_t scanned = 0;
    size_t length = 0;
    size_t terminator = 0;
    for (;;) {
        const char* start = buffer_.get() + pos_;
        const size_t available = end_ - pos_;
        // The first line end: a LF, or a CR (CR LF, or a CR alone).
        const size_t i =
            static_cast<size_t>(FindLineEnd(start + scanned, start + available) - start);
        const bool full = pos_ == 0 && end_ == bufferSize_;
        if (i < end_ - pos_ && !(start[i] == '\r' && i + 1 == end_ - pos_ && !eof_)) {
            length = i;
            terminator = start[i] == '\r' && i + 1 < end_ - pos_ && start[i + 1] == '\n' ? 2 : 1;
            break;
        }
        if (full) {
            throw ErrorOf(kErrLineTooLong, Say(ids::kMsgLineTooLong, line_, bufferSize_, path_));
        }
        scanned = i;
        if (!Refill()) {
            if (i < end_ - pos_) {  // a CR that ends the file
                length = i;
                terminator = 1;
            } else {
                length = end_ - pos_;  // the last line has no end
            }
            break;
        }
    }
    line = std::string_view(buffer_.get() + pos_, length);
    pos_ += length + terminator;
    ++line_;
    return true;
}

TextInput::NumberResult TextInput::NextNumber(double& value, Field& field) {
    if (!SkipToField()) {
        field = Field{};
        field.line = LastLine();
        return NumberResult::End;
    }
    field.line = line_;
    // Fast path: parse in place when the buffer surely holds the whole field. A plain decimal
    // number that ends at a delimiter is all ParseNumber would accept here too.
    if (end_ - pos_ <= kMaxFieldLength && !eof_) {
        Refill();
    }
    const char* begin = buffer_.get() + pos_;
    const char* end = buffer_.get() + end_;
    const char* digits = *begin == '-' ? begin + 1 : begin;
    if (digits < end && (IsDigit(*digits) || *digits == '.')) {
        const auto res = std::from_chars(begin, end, value, std::chars_format::general);
        if (res.ec == std::errc() && (res.ptr == end ? eof_ : ClassOf(*res.ptr) != kOther)) {
            pos_ = static_cast<size_t>(res.ptr - buffer_.get());
            ConsumeDelimiter();
            return NumberResult::Number;
        }
    }
    field = Field{};
    ScanField(field);
    if (field.tooLong) {
        return NumberResult::NotANumber;
    }
    switch (ParseNumber(field.text, value)) {
        case ParseStatus::Ok:
            return NumberResult::Number;
        case ParseStatus::OutOfRange:
            return NumberResult::OutOfRange;
        default:
            return NumberResult::NotANumber;
    }
}

}  // namespace tervane
