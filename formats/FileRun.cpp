/*
 * Holds steps that readers and writers of points share: progress, status and error reports, number
 * parsing and the storing of points. The places 0 to 5 link three of them: PointColumnRole gives a
 * column name its place, PlaceColumns puts a line's numbers there, and AddTextPoint scales the
 * first three and takes the last three as the direction when asked. FieldNumber throws a FileError
 * for a bad field, while PlainNumbers returns nullptr. Fail reports an error and returns -1.
 */
#include "FileRun.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "NumberText.h"

namespace tervane {

// Smallest count out of `length` that rounds to more than `percent`, found in whole numbers so
// that no floating point error shifts it. With length 1000, percent 0 gives t = 1000 and c = 5;
// that is exactly 0.5 %, which rounds to the even 0, so the answer is 6. Percent 1 gives c = 15,
// which already rounds to 2.
uint64_t PointProgress::NextChange(int percent, uint64_t length) {
    const uint64_t t = (2 * static_cast<uint64_t>(percent) + 1) * length;  // (p + 0.5) * len * 200
    uint64_t c = (t + 199) / 200;
    if (t % 200 == 0 && (percent + 1) % 2 != 0) {
        ++c;  // exactly halfway rounds to the even `percent`
    }
    return c;
}

namespace {

// A block of a quarter megabyte and its pieces stay in the caches between the parse on the
// work threads and the take here.
std::atomic<size_t> blockBytes{size_t{1} << 18};
std::atomic<size_t> pieceBytes{size_t{1} << 16};

}  // namespace

size_t LinePiece::BlockBytes() {
    return blockBytes.load(std::memory_order_relaxed);
}

size_t LinePiece::Bytes() {
    return pieceBytes.load(std::memory_order_relaxed);
}

// Zero becomes 1. The sizes are stored one after the other, so a thread reading meanwhile can see
// the new block size with the old piece size.
void LinePiece::SetSizes(size_t block, size_t piece) {
    blockBytes.store(std::max<size_t>(1, block), std::memory_order_relaxed);
    pieceBytes.store(std::max<size_t>(1, piece), std::memory_order_relaxed);
}

namespace detail {

FileError NoPointError(std::string_view operation, std::string_view path) {
    std::string_view kind = operation;
    if (kind.starts_with("Read")) {
        kind.remove_prefix(4);
    }
    // "an IGES", "an NCC": the letters' names start with a vowel.
    const bool an =
        !kind.empty() && std::string_view("AEFHILMNORSX").find(kind[0]) != std::string_view::npos;
    return ErrorOf(kErrNoPoint, Say(an ? ids::kMsgNoPointInAn : ids::kMsgNoPointInA, path, kind));
}

void BeginStatus(FileContext& ctx, int textId, std::string_view path, const Caption& caption) {
    if (!ctx.showStatus) {
        return;
    }
    // The caption first: the window must not show the last run's title.
    if (caption) {
        ctx.ui.SetStatusCaption(*caption);
    }
    ctx.ui.ShowStatus(StatusLine(ctx.ui, textId, path));
}

int16_t Fail(FileContext& ctx, std::string_view operation, const FileError& error) {
    // Hide first: the report is modal and must not sit behind a status window.
    ctx.ui.HideStatus();
    ReportError(ctx.ui, operation, error.number, Describe(ctx.ui, error));
    return -1;
}

int16_t FailOutOfMemory(FileContext& ctx, std::string_view operation) {
    return Fail(ctx, operation, ErrorOf(ENOMEM, Say(ids::kMsgOutOfMemory)));
}

}  // namespace detail

// `p` must have room for the whole line, as nothing here checks it. The result points past the CR
// LF, and no terminating zero is added here.
char* WriteSignedBlankLine(char* p, const double* row, int count) {
    for (int k = 0; k < count; ++k) {
        if (k > 0) {
            *p++ = ',';
        }
        p = WriteSignedBlank(p, row[k]);
    }
    *p++ = '\r';
    *p++ = '\n';
    return p;
}

int PointColumnRole(std::string_view name) {
    std::string key;
    for (const char c : name) {
        if (c != '"') {
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    for (const std::string_view unit : {"_mm", "_in", "_inch", "_m"}) {
        if (key.size() > unit.size() && key.ends_with(unit)) {
            key.resize(key.size() - unit.size());
            break;
        }
    }
    static constexpr std::string_view kNames[][2] = {
        {"x", ""}, {"y", ""}, {"z", ""}, {"i", "nx"}, {"j", "ny"}, {"k", "nz"},
    };
    for (int role = 0; role < 6; ++role) {
        for (const std::string_view n : kNames[role]) {
            // The empty entries are fillers; without this test a column with an empty name would
            // be taken for x.
            if (!n.empty() && key == n) {
                return role;
            }
        }
    }
    return kColumnLeftOut;
}

// `numbers` holds one value per column, `values` is indexed by role. Roles {2, kColumnLeftOut, 0}
// with 7, 8, 9 set values[2] = 7 and values[0] = 9. Places without a column keep what they held,
// and of two columns with one role the later wins.
void PlaceColumns(const std::vector<int>& roles, const double* numbers, double* values) {
    for (size_t k = 0; k < roles.size(); ++k) {
        if (roles[k] != kColumnLeftOut) {
            values[roles[k]] = numbers[k];
        }
    }
}

void AddTextPoint(ScanPointSet& points, const double* values, bool direction, double factor,
                  int64_t line, const std::string& path) {
    const int32_t point = direction ? points.AddVectorPoint() : points.AddPoint();
    double* row = points.ScanPoints.Row(point);
    for (int k = 0; k < 3; ++k) {
        // A value near the largest double can overflow when converted to other units.
        const double scaled = values[k] * factor;
        if (!std::isfinite(scaled)) {
            throw FieldError(kErrNumberOutOfRange, GeneralText(values[k]), line, path);
        }
        row[k] = scaled;
    }
    // A direction has no length unit, so values 3 to 5 are copied without `factor`; the position
    // beside them is the scaled one.
    if (direction) {
        double* vector = points.ScanVectors->Row(point);
        std::copy_n(row, 3, vector);
        std::copy_n(values + 3, 3, vector + 3);
    }
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool EqualsNoCase(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const char c =
            text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
        if (c != upper[i]) {
            return false;
        }
    }
    return true;
}

double FieldNumber(std::string_view field, int64_t line, const std::string& path,
                   bool doubleExponent) {
    std::string_view text = TrimBlanks(field);
    char copy[64];
    // "1.5D3" is parsed as "1.5E3". The change is made in a copy, so an error below still quotes
    // the field as the file has it; text of 64 characters or more is parsed without the change.
    if (doubleExponent && text.size() < sizeof copy) {
        size_t d = 0;
        while (d < text.size() && text[d] != 'D' && text[d] != 'd') {
            ++d;
        }
        if (d < text.size()) {
            std::memcpy(copy, text.data(), text.size());
            copy[d] = 'E';
            text = std::string_view(copy, text.size());
        }
    }
    double value = 0;
    switch (ParseNumber(text, value)) {
        case ParseStatus::Ok:
            return value;
        case ParseStatus::OutOfRange:
            throw FieldError(kErrNumberOutOfRange, field, line, path);
        default:
            throw FieldError(kErrNotANumber, field, line, path);
    }
}

// Reads exactly `count` numbers and returns the place after the last one and its blanks; what
// follows is the caller's to check. A '+', an empty field or an overflow gives nullptr, and
// `values` may then already hold the first few numbers.
const char* PlainNumbers(const char* p, const char* end, char delimiter, double* values,
                         int count) {
    auto skipBlanks = [&] {
        while (p < end && (*p == ' ' || *p == '\t')) {
            ++p;
        }
    };
    for (int k = 0; k < count; ++k) {
        if (k > 0) {
            if (p == end || *p != delimiter) {
                return nullptr;
            }
            ++p;
        }
        skipBlanks();
        // from_chars also takes "inf" and "nan"; a number starts with a digit or ".".
        const char* digits = p < end && *p == '-' ? p + 1 : p;
        if (digits == end || !((*digits >= '0' && *digits <= '9') || *digits == '.')) {
            return nullptr;
        }
        const auto res = std::from_chars(p, end, values[k], std::chars_format::general);
        if (res.ec != std::errc()) {
            return nullptr;
        }
        p = res.ptr;
        skipBlanks();
    }
    return p;
}

// Bytes from 0x7F up pass, so UTF-8 or Latin-1 letters don't make a line binary. The cast matters
// for this: as a signed char such a letter would be negative and fall below 0x20.
bool IsText(std::string_view line) {
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        // Tab, vertical tab and form feed stand in text files; CR and LF end the lines.
        if (byte < 0x20 && byte != '\t' && byte != '\v' && byte != '\f' && byte != '\r') {
            return false;
        }
    }
    return true;
}

void RequireText(std::string_view line, int64_t lineNumber, const std::string& path) {
    if (!IsText(line)) {
        throw LineError(kErrUnreadableKind, Say(ids::kMsgBinaryData, Excerpt(line)), lineNumber,
                        path);
    }
}

void RequirePoints(const ScanPointSet& points, std::string_view path) {
    // Spare rows are accepted; with fewer than PointCount, a loop over the points would run past
    // the stored ones.
    if (points.ScanPoints.Size() < points.PointCount) {
        throw ErrorOf(kErrPointsMissing, Say(ids::kMsgPointsMissing, points.PointCount,
                                             points.ScanPoints.Size(), path));
    }
}

}  // namespace tervane
