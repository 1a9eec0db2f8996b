#include "Iges.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "FileRun.h"
#include "FileTime.h"
#include "NumberText.h"

namespace tervane {
namespace {

std::string Hollerith(std::string_view text) {
    // The count is of bytes: a UTF-8 path counts its bytes, as readers count columns. A control
    // character (a line feed in a name that came over the bus) would end the line inside the
    // string: it is written as its \xNN form instead.
    static const char* hex = "0123456789ABCDEF";
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 15];
        } else {
            shown += c;
        }
    }
    return std::to_string(shown.size()) + "H" + shown;
}

// The Global section's lines: parameters follow each other, a line ends only after a
// delimiter, and only a string ("nH...", after its "H") runs on to the next line when it is
// longer than a line. A number cut in two is read as two, or refused.
std::vector<std::string> GlobalLines(const std::vector<std::string>& parameters) {
    constexpr size_t kWidth = 72;
    std::vector<std::string> lines(1);
    for (const std::string& parameter : parameters) {
        if (lines.back().size() + parameter.size() <= kWidth) {
            lines.back() += parameter;
            continue;
        }
        const size_t h = parameter.find('H');
        const bool string = h != std::string::npos && h > 0 &&
                            std::all_of(parameter.begin(), parameter.begin() + static_cast<long>(h),
                                        [](char c) { return c >= '0' && c <= '9'; });
        if (!string || parameter.size() <= kWidth || lines.back().size() + h + 2 > kWidth) {
            lines.emplace_back();
        }
        if (!string || parameter.size() <= kWidth - lines.back().size()) {
            lines.back() += parameter;
            continue;
        }
        for (size_t at = 0; at < parameter.size();) {
            if (lines.back().size() == kWidth) {
                lines.emplace_back();
            }
            const size_t n = std::min(kWidth - lines.back().size(), parameter.size() - at);
            lines.back() += parameter.substr(at, n);
            at += n;
        }
    }
    return lines;
}

std::string DateText() {
    const std::tm time = FileTime();
    char text[16];
    std::strftime(text, sizeof text, "%y%m%d.%H%M%S", &time);
    return text;
}

// `value` as `width` digits with leading zeros.
char* PutDigits(char* p, int64_t value, int width) {
    for (int k = width - 1; k >= 0; --k) {
        p[k] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return p + width;
}

// The bytes of a written line: 80 columns and CR LF.
constexpr size_t kWrittenLine = 82;

// A line of its section: data padded to `width` columns, `pointer` (eight digits, when given)
// up to column 72, then the section letter and the line's number. Written at p; returns its
// end.
char* PutLine(char* p, std::string_view data, char section, int64_t number, int64_t pointer) {
    const size_t width = pointer >= 0 ? 64 : 72;
    std::memcpy(p, data.data(), data.size());
    std::memset(p + data.size(), ' ', width - data.size());
    p += width;
    if (pointer >= 0) {
        p = PutDigits(p, pointer, 8);
    }
    *p++ = section;
    p = PutDigits(p, number, 7);
    *p++ = '\r';
    *p++ = '\n';
    return p;
}

void WriteLine(TextOutput& out, std::string_view data, char section, int64_t number,
               int64_t pointer = -1) {
    out.Advance(PutLine(out.Reserve(kWrittenLine), data, section, number, pointer));
}

// The parameter text of a point, cut into lines of at most 64 columns after its parameter
// delimiters, so that no number is split.
struct PointRecord {
    char text[3 * kMaxNumberText + 8];
    size_t length = 0;
    size_t cuts[8];  // line ends
    int lines = 0;
};

// A real as IGES has it: the general form with its decimal point always written ("2." and
// "1.E-07", not "2" and "1E-07"), since readers take a number without one for an integer, and
// whole coordinates beyond 32 bits would overflow there.
char* WriteIgesReal(char* out, double value) {
    char* end = WriteGeneral(out, value);
    char* exponent = static_cast<char*>(std::memchr(out, 'E', static_cast<size_t>(end - out)));
    char* mantissaEnd = exponent ? exponent : end;
    if (!std::memchr(out, '.', static_cast<size_t>(mantissaEnd - out))) {
        std::memmove(mantissaEnd + 1, mantissaEnd, static_cast<size_t>(end - mantissaEnd));
        *mantissaEnd = '.';
        ++end;
    }
    return end;
}

void CutRecord(PointRecord& r) {
    r.lines = 0;
    size_t start = 0;
    while (r.length - start > 64) {
        size_t cut = start + 64;
        while (cut > start && r.text[cut - 1] != ',') {
            --cut;
        }
        r.cuts[r.lines++] = cut;
        start = cut;
    }
    r.cuts[r.lines++] = r.length;
}

void FormatPoint(const double* row, PointRecord& r) {
    char* p = r.text;
    std::memcpy(p, "116,", 4);
    p += 4;
    for (int k = 0; k < 3; ++k) {
        p = WriteIgesReal(p, row[k]);
        *p++ = k < 2 ? ',' : ';';
    }
    r.length = static_cast<size_t>(p - r.text);
    CutRecord(r);
}

// True when the point's record surely fits one Parameter line, told without formatting it: a
// value of 0 is "0." and one of magnitude in [0.01, 1E14) takes at most 19 columns (sign, 15
// digits, point, two zeros after it), so three of them with "116," and delimiters fit 64.
bool SurelyOneLine(const double* row) {
    for (int k = 0; k < 3; ++k) {
        const double m = std::fabs(row[k]);
        if (!(m == 0 || (m >= 0.01 && m < 1e14))) {
            return false;
        }
    }
    return true;
}

}  // namespace

namespace {

// The Global section's parameters, each with the delimiter after it.
std::vector<std::string> GlobalParameters(const WriteRequest& request, const std::string& date) {
    return {"1H,,",
            "1H;,",
            Hollerith("Mensaro") + ",",
            Hollerith(request.path) + ",",
            Hollerith("Mensaro") + ",",
            Hollerith("Non-Specified") + ",",
            "32,",
            "38,",
            "7,",
            "308,",
            "15,",
            Hollerith("Mensaro") + ",",
            "1.,",
            request.inches ? "1," : "2,",
            request.inches ? "2HIN," : "2HMM,",
            "1,",
            request.inches ? "0.001," : "0.0254,",
            Hollerith(date) + ",",
            request.inches ? "0.00001," : "0.000254,",
            request.inches ? "100.," : "2540.,",
            Hollerith("Non-Specified") + ",",
            Hollerith("Non-Specified") + ",",
            "5,",
            "0,",
            Hollerith(date) + ";"};
}

// Each point's first Parameter line (from 1, [n + 1] the line after the last), so that both
// sections can be written in pieces: the Directory needs each record's line count before the
// records are written, and only a record that might not fit one line is formatted to count
// them.
std::vector<uint32_t> FirstParameterLines(const ScanPointSet& points) {
    const int32_t n = points.PointCount;
    std::vector<uint32_t> firstLine(static_cast<size_t>(n) + 2);
    firstLine[1] = 2;
    for (int32_t i = 1; i <= n; ++i) {
        int lines = 1;
        if (!SurelyOneLine(points.ScanPoints.Row(i))) {
            PointRecord record;
            FormatPoint(points.ScanPoints.Row(i), record);
            lines = record.lines;
        }
        firstLine[static_cast<size_t>(i) + 1] =
            firstLine[static_cast<size_t>(i)] + static_cast<uint32_t>(lines);
    }
    return firstLine;
}

// Directory: the matrix, then two lines a point whose parameter pointer and line count follow
// the lengths of the points before it.
void WriteDirectory(TextOutput& out, PointProgress& progress, int32_t n,
                    const std::vector<uint32_t>& firstLine) {
    char entry[2 * 84];
    std::snprintf(entry, sizeof entry,
                  "     124%08d%8d%8d%8d%8d%8d%8s%8dD0000001\r\n"
                  "     124%8d%8d%8d%8d%8s%8s%8s%08dD0000002\r\n",
                  1, 0, 0, 0, 0, 0, "", 0, 0, 0, 1, 0, "", "", "MATRIX", 1);
    out.Write(entry);
    // The two lines of a point differ only in their numbers: a template, filled in.
    static constexpr char kPointEntry[] =
        "     11600000000       0       1       1       0       1               "
        "0D0000000\r\n"
        "     116       1       3       1       0                   "
        "POINT00000000D0000000\r\n";
    WriteRows(
        out, progress, n, 2 * kWrittenLine,
        [&](char* p, int32_t i) {
            const auto at = static_cast<size_t>(i);
            std::memcpy(p, kPointEntry, 2 * kWrittenLine);
            PutDigits(p + 8, firstLine[at], 8);
            PutDigits(p + 73, 2 * int64_t{i} + 1, 7);
            p[kWrittenLine + 31] = static_cast<char>('0' + (firstLine[at + 1] - firstLine[at]));
            PutDigits(p + kWrittenLine + 64, i, 8);
            PutDigits(p + kWrittenLine + 73, 2 * int64_t{i} + 2, 7);
            return p + 2 * kWrittenLine;
        },
        0, 2 * n);
}

// Parameter data: the matrix, then each point's record on the lines the Directory gave it.
void WriteParameters(TextOutput& out, PointProgress& progress, const ScanPointSet& points,
                     const std::vector<uint32_t>& firstLine) {
    const int32_t n = points.PointCount;
    WriteLine(out, "124,1.,0.,0.,0.,0.,1.,0.,0.,0.,0.,1.,0.;", 'P', 1, 1);
    WriteRows(
        out, progress, n, std::extent_v<decltype(PointRecord::cuts)> * kWrittenLine,
        [&](char* p, int32_t i) {
            PointRecord record;
            FormatPoint(points.ScanPoints.Row(i), record);
            int64_t line = firstLine[static_cast<size_t>(i)];
            size_t start = 0;
            for (int k = 0; k < record.lines; ++k) {
                p = PutLine(p, std::string_view(record.text + start, record.cuts[k] - start), 'P',
                            line++, 2 * int64_t{i} + 1);
                start = record.cuts[k];
            }
            return p;
        },
        n, 2 * n);
}

}  // namespace

int16_t WriteIGES(const WriteRequest& request, FileContext ctx) {
    const ScanPointSet& points = ctx.points;
    if (points.PointCount > kMaxIgesPoints) {
        detail::BeginStatus(ctx, ids::kStatusWriting, request.path, request.caption);
        return detail::Fail(
            ctx, "WriteIGES",
            ErrorOf(kErrTooManyPoints, Say(ids::kMsgIgesTooManyWritten, kMaxIgesPoints,
                                           points.PointCount, request.path)));
    }
    return RunWriter(kIgesFormat, request, ctx, [&](TextOutput& out, PointProgress& progress) {
        RequirePoints(points, request.path);
        const int32_t n = points.PointCount;
        WriteLine(out, "Tervane File Conversion", 'S', 1);
        int64_t globalLines = 0;
        for (const std::string& line : GlobalLines(GlobalParameters(request, DateText()))) {
            WriteLine(out, line, 'G', ++globalLines);
        }
        const std::vector<uint32_t> firstLine = FirstParameterLines(points);
        WriteDirectory(out, progress, n, firstLine);
        WriteParameters(out, progress, points, firstLine);
        const int64_t line = firstLine[static_cast<size_t>(n) + 1] - 1;
        char terminate[160];
        std::snprintf(terminate, sizeof terminate, "S0000001G%07lldD%07lldP%07lld%40sT0000001\r\n",
                      static_cast<long long>(globalLines), static_cast<long long>(2 * n + 2),
                      static_cast<long long>(line), "");
        out.Write(terminate);
    });
}

namespace {

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

}  // namespace

bool ParseXYZ(std::string_view text, double& x, double& y, double& z) {
    std::array<std::optional<std::string>, 4> slots;
    size_t filled = 0;
    std::string_view rest = text;
    int commas = 0;
    for (auto comma = rest.find(','); comma != std::string_view::npos; comma = rest.find(',')) {
        if (filled == slots.size()) {
            return false;  // a fifth comma
        }
        slots[filled++] = Upper(rest.substr(0, comma));
        rest = TrimBlanks(rest.substr(comma + 1));
        ++commas;
    }
    if (commas == 2 && !rest.empty()) {
        slots[filled++] = Upper(rest.substr(0, rest.find(';')));
    }
    double* values[] = {&x, &y, &z};
    for (size_t k = 0; k < 3; ++k) {
        *values[k] = 0;
        if (!slots[k]) {
            continue;
        }
        std::string number(TrimBlanks(*slots[k]));
        for (char& c : number) {
            c = c == 'D' ? 'E' : c;
        }
        if (ParseNumber(number, *values[k]) != ParseStatus::Ok) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> SplitFields(std::string_view text, std::string_view delimiter) {
    std::vector<std::string> fields;
    if (delimiter.empty()) {
        fields.emplace_back(text);
        return fields;
    }
    std::string_view rest = text;
    for (auto at = rest.find(delimiter); at != std::string_view::npos; at = rest.find(delimiter)) {
        fields.emplace_back(rest.substr(0, at));
        rest.remove_prefix(at + delimiter.size());
        while (!rest.empty() && rest.front() == ' ') {
            rest.remove_prefix(1);
        }
        while (!rest.empty() && rest.back() == ' ') {
            rest.remove_suffix(1);
        }
    }
    fields.emplace_back(rest);
    return fields;
}

namespace {
constexpr std::string_view kExtensions[] = {"igs"};
constexpr std::string_view kAliases[] = {"iges"};
}  // namespace

const FileFormat kIgesFormat{
    .label = "IGES",
    .extensions = kExtensions,
    .aliases = kAliases,
    .readerName = "ReadIGES",
    .writerName = "WriteIGES",
    .reader = ReadIGES,
    .writer = WriteIGES,
    .statesUnits = true,
    .scanSource = true,
    .helpText = ids::kFormatIgesHelp,
    .written = kFifteenDigits,
};

}  // namespace tervane
