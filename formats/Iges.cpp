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
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Affine.h"
#include "FileRun.h"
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
    // SOURCE_DATE_EPOCH pins the stamp, in UTC, so that a file can be made again byte for byte.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    const char* pinned = std::getenv("SOURCE_DATE_EPOCH");
    long long epoch = 0;
    if (pinned && std::from_chars(pinned, pinned + std::strlen(pinned), epoch).ec == std::errc() &&
        epoch >= 0) {
        now = static_cast<std::time_t>(epoch);
        gmtime_r(&now, &local);
    } else {
        localtime_r(&now, &local);
    }
    char text[16];
    std::strftime(text, sizeof text, "%y%m%d.%H%M%S", &local);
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

// A line of its section: data padded to `width` columns, `pointer` (eight digits, when given)
// up to column 72, then the section letter and the line's number.
void WriteLine(TextOutput& out, std::string_view data, char section, int64_t number,
               int64_t pointer = -1) {
    char* p = out.Reserve(84);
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
    out.Advance(p);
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

int16_t WriteIGES(const WriteRequest& request, FileContext ctx) {
    const ScanPointSet& points = ctx.points;
    if (points.PointCount > kMaxIgesPoints) {
        detail::BeginStatus(ctx, ids::kStatusWriting, request.path, request.caption);
        return detail::Fail(
            ctx, "WriteIGES",
            FileError{kErrTooManyPoints, "An IGES file holds at most " +
                                             std::to_string(kMaxIgesPoints) + " points, not " +
                                             std::to_string(points.PointCount) +
                                             "; nothing written to " + request.path});
    }
    return RunWriter(kIgesFormat, request, ctx, [&](TextOutput& out, PointProgress& progress) {
        RequirePoints(points, request.path);
        const int32_t n = points.PointCount;
        const std::string date = DateText();
        WriteLine(out, "Tervane File Conversion", 'S', 1);

        // Each parameter with the delimiter after it.
        const std::vector<std::string> global = {"1H,,",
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
        int64_t globalLines = 0;
        for (const std::string& line : GlobalLines(global)) {
            WriteLine(out, line, 'G', ++globalLines);
        }

        // Directory: the matrix, then two lines a point whose parameter pointer and line count
        // follow the lengths of the points before it.
        char entry[2 * 84];
        std::snprintf(entry, sizeof entry,
                      "     124%08d%8d%8d%8d%8d%8d%8s%8dD0000001\r\n"
                      "     124%8d%8d%8d%8d%8s%8s%8s%08dD0000002\r\n",
                      1, 0, 0, 0, 0, 0, "", 0, 0, 0, 1, 0, "", "", "MATRIX", 1);
        out.Write(entry);
        PointRecord record;
        int64_t parameterLine = 2;
        // The two lines of a point differ only in their numbers: a template, filled in.
        static constexpr char kPointEntry[] =
            "     11600000000       0       1       1       0       1               "
            "0D0000000\r\n"
            "     116       1       3       1       0                   "
            "POINT00000000D0000000\r\n";
        constexpr size_t kLine = 82;
        // The Directory needs each record's line count before the records are written; only
        // a record that might not fit one line is formatted to count them.
        for (int32_t i = 1; i <= n; ++i) {
            if (SurelyOneLine(points.ScanPoints.Row(i))) {
                record.lines = 1;
            } else {
                FormatPoint(points.ScanPoints.Row(i), record);
            }
            char* p = out.Reserve(2 * kLine);
            std::memcpy(p, kPointEntry, 2 * kLine);
            PutDigits(p + 8, parameterLine, 8);
            PutDigits(p + 73, 2 * int64_t{i} + 1, 7);
            p[kLine + 31] = static_cast<char>('0' + record.lines);
            PutDigits(p + kLine + 64, i, 8);
            PutDigits(p + kLine + 73, 2 * int64_t{i} + 2, 7);
            out.Advance(p + 2 * kLine);
            parameterLine += record.lines;
            progress.Wrote(i, 2 * n);
        }

        WriteLine(out, "124,1.,0.,0.,0.,0.,1.,0.,0.,0.,0.,1.,0.;", 'P', 1, 1);
        int64_t line = 1;
        for (int32_t i = 1; i <= n; ++i) {
            FormatPoint(points.ScanPoints.Row(i), record);
            size_t start = 0;
            for (int k = 0; k < record.lines; ++k) {
                WriteLine(out, std::string_view(record.text + start, record.cuts[k] - start), 'P',
                          ++line, 2 * int64_t{i} + 1);
                start = record.cuts[k];
            }
            progress.Wrote(n + i, 2 * n);
        }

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

// The parameters of a record up to its record delimiter, Hollerith strings ("3Ha,b") kept
// whole. False when the record delimiter has not come yet.
bool SplitParameters(std::string_view text, char parameterDelimiter, char recordDelimiter,
                     std::vector<std::string_view>& fields) {
    fields.clear();
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == parameterDelimiter || c == recordDelimiter) {
            fields.push_back(text.substr(start, i - start));
            if (c == recordDelimiter) {
                return true;
            }
            start = ++i;
            continue;
        }
        if (c >= '0' && c <= '9') {
            // A count and "H" begin a string of that many characters.
            size_t j = i;
            size_t count = 0;
            while (j < text.size() && text[j] >= '0' && text[j] <= '9' && count < 100000) {
                count = count * 10 + static_cast<size_t>(text[j] - '0');
                ++j;
            }
            const bool leading = TrimBlanks(text.substr(start, i - start)).empty();
            if (leading && j < text.size() && (text[j] == 'H' || text[j] == 'h')) {
                i = std::min(text.size(), j + 1 + count);
                continue;
            }
            i = j;
            continue;
        }
        ++i;
    }
    return false;
}

// Finds the end of a Parameter record as its lines arrive, each byte looked at once: the
// record delimiter outside Hollerith strings.
class RecordEnd {
public:
    RecordEnd(char parameterDelimiter, char recordDelimiter)
        : parameter_(parameterDelimiter), record_(recordDelimiter) {}
    void Reset() {
        at_ = 0;
        stringLeft_ = 0;
        count_ = 0;
        fieldStart_ = true;
        starts_.clear();
        starts_.push_back(0);
    }
    // True once `text` (the record so far, growing between calls) holds its delimiter.
    bool Feed(std::string_view text) {
        for (; at_ < text.size(); ++at_) {
            const char c = text[at_];
            if (stringLeft_ > 0) {
                --stringLeft_;
                continue;
            }
            if (c == record_) {
                starts_.push_back(at_ + 1);
                return true;
            }
            if (c == parameter_) {
                starts_.push_back(at_ + 1);
                fieldStart_ = true;
                count_ = 0;
                continue;
            }
            if (fieldStart_ && c >= '0' && c <= '9') {
                count_ = std::min<size_t>(count_ * 10 + static_cast<size_t>(c - '0'), 1 << 24);
                continue;
            }
            if (fieldStart_ && count_ > 0 && (c == 'H' || c == 'h')) {
                stringLeft_ = count_;
            } else if (fieldStart_ && c == ' ' && count_ == 0) {
                continue;
            }
            fieldStart_ = false;
            count_ = 0;
        }
        return false;
    }

    // Once Feed is true: the record's parameters, as SplitParameters cuts them.
    void Fields(std::string_view text, std::vector<std::string_view>& fields) const {
        fields.clear();
        for (size_t k = 0; k + 1 < starts_.size(); ++k) {
            fields.push_back(text.substr(starts_[k], starts_[k + 1] - 1 - starts_[k]));
        }
    }

private:
    char parameter_;
    char record_;
    std::vector<size_t> starts_{0};  // where each parameter begins
    size_t at_ = 0;
    size_t stringLeft_ = 0;
    size_t count_ = 0;
    bool fieldStart_ = true;
};

// The text of a Hollerith parameter ("2HMM" gives "MM"), or the parameter itself.
std::string_view HollerithText(std::string_view parameter) {
    parameter = TrimBlanks(parameter);
    const auto h = parameter.find_first_of("Hh");
    if (h != std::string_view::npos && h > 0 && parameter.find_first_not_of("0123456789") == h) {
        return parameter.substr(h + 1);
    }
    return parameter;
}

// Millimetres in one unit of the file, from the units flag or, where it leaves it open, the
// units name; 0 when neither names a unit.
double MillimetresPerUnit(std::string_view flag, std::string_view name) {
    static const double byFlag[] = {0,    25.4, 1,      0,     304.8, 1609344,
                                    1000, 1e6,  0.0254, 0.001, 10,    0.0000254};
    const std::string_view digits = TrimBlanks(flag);
    int value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (value >= 1 && value <= 11 && value != 3) {
        return byFlag[value];
    }
    const std::string_view unit = TrimBlanks(HollerithText(name));
    static const std::pair<const char*, double> byName[] = {
        {"IN", 25.4},    {"INCH", 25.4}, {"MM", 1},          {"M", 1000},
        {"CM", 10},      {"FT", 304.8},  {"MI", 1609344},    {"KM", 1e6},
        {"MIL", 0.0254}, {"UM", 0.001},  {"UIN", 0.0000254},
    };
    for (const auto& [text, millimetres] : byName) {
        if (EqualsNoCase(unit, text)) {
            return millimetres;
        }
    }
    return 0;
}

// Longer records (a group of very many members) are not points and are refused.
constexpr size_t kMaxRecord = size_t{16} << 20;

// The number in a fixed field of a line; blanks and anything after the digits are ignored.
int32_t Column(std::string_view line, size_t from, size_t width) {
    const std::string_view text = TrimBlanks(line.substr(from, width));
    int32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || value > 99'999'999) {
            break;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

int16_t ReadIGES(const ReadRequest& request, FileContext ctx) {
    return RunReader(kIgesFormat, request, ctx, [&](TextInput& in, PointProgress& progress) {
        ScanPointSet& points = ctx.points;
        std::string global;
        bool headerDone = false;
        char parameterDelimiter = ',';
        char recordDelimiter = ';';
        double factor = 1;
        struct Entry {
            int32_t type = 0;
            int32_t matrix = 0;
            int32_t parameter = 0;  // the first line of its Parameter record
        };
        // The structure the file states, checked as it goes: sections in order, each line's
        // count, and the Terminate section's counts of them.
        const std::string_view kSections = "SGDPT";
        size_t lastSection = 0;
        int64_t sectionLines[5] = {0, 0, 0, 0, 0};
        auto fault = [&](const std::string& what, int64_t line) {
            throw FileError{kErrDamagedFile,
                            what + " (line " + std::to_string(line) + ") in " + request.path};
        };
        std::vector<Entry> directory;  // by (sequence number - 1) / 2
        std::string record;
        int64_t recordLine = 0;
        int32_t recordEntry = 0;
        struct Placed {
            int32_t point;
            int32_t matrix;
            int64_t line;
        };
        std::vector<Placed> placed;
        // By Directory sequence number: each placed point finds its matrix at once, however
        // many there are.
        std::unordered_map<int32_t, std::array<double, 12>> matrices;
        std::vector<std::string_view> fields;
        RecordEnd recordEnd(',', ';');

        auto endHeader = [&] {
            headerDone = true;
            // The delimiters, then the units: flag (14) and name (15), strings honoured.
            if (global.size() >= 3 && global[0] == '1' && (global[1] == 'H' || global[1] == 'h')) {
                parameterDelimiter = global[2];
            }
            std::string_view rest(global);
            if (global.size() >= 3 && global[0] == '1') {
                rest.remove_prefix(std::min<size_t>(4, rest.size()));
                if (rest.size() >= 3 && rest[0] == '1' && (rest[1] == 'H' || rest[1] == 'h')) {
                    recordDelimiter = rest[2];
                }
            }
            SplitParameters(global, parameterDelimiter, recordDelimiter, fields);
            if (!global.empty() && fields.empty()) {
                // No record delimiter: take the parameters there are. The fields point into
                // `global`, which must outlive them.
                global += recordDelimiter;
                SplitParameters(global, parameterDelimiter, recordDelimiter, fields);
            }
            double millimetres = MillimetresPerUnit(fields.size() > 13 ? fields[13] : "",
                                                    fields.size() > 14 ? fields[14] : "");
            bool inches = false;
            if (millimetres == 0) {
                for (const std::string_view f : fields) {
                    const std::string_view p = TrimBlanks(f);
                    if (EqualsNoCase(p, "2HMM")) {
                        break;
                    }
                    if (EqualsNoCase(p, "2HIN") || EqualsNoCase(p, "4HINCH")) {
                        inches = true;
                        break;
                    }
                }
                millimetres = inches ? 25.4 : 1;
            }
            recordEnd = RecordEnd(parameterDelimiter, recordDelimiter);
            if (millimetres == 25.4 || millimetres == 1) {
                factor = UnitsFactor(request.inchesWanted, millimetres == 25.4);  // exact for both
            } else {
                factor = request.inchesWanted ? millimetres / 25.4 : millimetres;
            }
        };

        // With a Directory, a record is a point's when its entry says so.
        auto pointEntry = [&] {
            return recordEntry % 2 == 1 &&
                   static_cast<size_t>(recordEntry / 2) < directory.size() &&
                   directory[static_cast<size_t>(recordEntry / 2)].type == 116;
        };
        // A point placed by a transformation is moved once the matrices are known.
        // Subfigures: a definition (308) lists the entities it holds, which an instance (408)
        // places, scaled and moved; the points of a definition are not the file's own.
        struct Instance {
            int32_t entry = 0;
            int32_t definition = 0;
            double move[3] = {0, 0, 0};  // in the file's units
            double scale = 1;
            int64_t line = 0;
        };
        std::unordered_map<int32_t, std::vector<int32_t>> definitions;
        std::unordered_map<int32_t, Instance> instances;
        std::vector<int32_t> instanceOrder;
        std::unordered_map<int32_t, int32_t> pointOfEntry;
        auto addPoint = [&](int32_t point) {
            if (!directory.empty()) {
                pointOfEntry[recordEntry] = point;
                const int32_t matrix = directory[static_cast<size_t>(recordEntry / 2)].matrix;
                if (matrix > 0) {
                    placed.push_back({point, matrix, recordLine});
                }
            }
        };

        auto takeRecord = [&] {
            // The entity type stands in the Directory entry and again as the record's first
            // parameter: where they differ, the file is damaged and neither can be trusted.
            if (!directory.empty() && !fields.empty() && recordEntry % 2 == 1 &&
                static_cast<size_t>(recordEntry / 2) < directory.size()) {
                const int32_t stated = directory[static_cast<size_t>(recordEntry / 2)].type;
                const std::string_view held = TrimBlanks(fields[0]);
                if (held != std::to_string(stated)) {
                    fault("Directory entry " + std::to_string(recordEntry) + " is entity " +
                              std::to_string(stated) + ", its Parameter record holds \"" +
                              Excerpt(held) + "\"",
                          recordLine);
                }
            }
            const bool isPoint = directory.empty()
                                     ? (!fields.empty() && TrimBlanks(fields[0]) == "116")
                                     : pointEntry();
            if (!fields.empty() && TrimBlanks(fields[0]) == "124" && fields.size() >= 13) {
                std::array<double, 12> m{};
                for (size_t k = 0; k < 12; ++k) {
                    m[k] = FieldNumber(fields[k + 1], recordLine, request.path, true);
                }
                matrices.insert_or_assign(recordEntry, m);
                return;
            }
            if (!directory.empty() && !fields.empty()) {
                const std::string_view type = TrimBlanks(fields[0]);
                auto integer = [&](size_t k) {
                    return k < fields.size() && !TrimBlanks(fields[k]).empty()
                               ? static_cast<int32_t>(
                                     FieldNumber(fields[k], recordLine, request.path, true))
                               : 0;
                };
                auto real = [&](size_t k, double otherwise) {
                    return k < fields.size() && !TrimBlanks(fields[k]).empty()
                               ? FieldNumber(fields[k], recordLine, request.path, true)
                               : otherwise;
                };
                if (type == "308") {
                    // Depth, name, the count of entities, then their Directory entries.
                    const int32_t count = integer(3);
                    if (count < 0 || fields.size() < 4 + static_cast<size_t>(count)) {
                        fault("A subfigure definition that lists fewer entities than it counts",
                              recordLine);
                    }
                    std::vector<int32_t>& members = definitions[recordEntry];
                    for (int32_t k = 0; k < count; ++k) {
                        members.push_back(integer(4 + static_cast<size_t>(k)));
                    }
                    return;
                }
                if (type == "408") {
                    Instance instance;
                    instance.entry = recordEntry;
                    instance.definition = integer(1);
                    for (size_t k = 0; k < 3; ++k) {
                        instance.move[k] = real(2 + k, 0);
                    }
                    instance.scale = real(5, 1);
                    instance.line = recordLine;
                    instances[recordEntry] = instance;
                    instanceOrder.push_back(recordEntry);
                    return;
                }
            }
            if (!isPoint) {
                return;
            }
            if (fields.size() < 4) {
                throw FileError{kErrEndInsidePoint,
                                "Point record with fewer than three coordinates (line " +
                                    std::to_string(recordLine) + ") in " + request.path};
            }
            const int32_t point = points.AddPoint();
            double* row = points.ScanPoints.Row(point);
            for (int k = 0; k < 3; ++k) {
                const double value =
                    FieldNumber(fields[static_cast<size_t>(k) + 1], recordLine, request.path, true);
                row[k] = value * factor;
                if (!std::isfinite(row[k])) {
                    throw FieldError(kErrNumberOutOfRange, fields[static_cast<size_t>(k) + 1],
                                     recordLine, request.path);
                }
            }
            addPoint(point);
        };

        // The one-line point record of most files, "116,x,y,z;" in plain decimals: read where
        // it stands. False leaves the record to the general path.
        auto quickPoint = [&](std::string_view line) {
            if (!pointEntry() || line.substr(0, 3) != "116") {
                return false;
            }
            const char* p = line.data() + 3;
            const char* end = line.data() + 64;
            while (p < end && (*p == ' ' || *p == '\t')) {
                ++p;
            }
            if (p == end || *p != parameterDelimiter) {
                return false;
            }
            double xyz[3];
            p = PlainNumbers(p + 1, end, parameterDelimiter, xyz, 3);
            if (!p || p == end || (*p != parameterDelimiter && *p != recordDelimiter)) {
                return false;
            }
            // The record ends on this line and holds no string (as the general path requires).
            for (; p < end && *p != recordDelimiter; ++p) {
                if (*p == 'H' || *p == 'h') {
                    return false;
                }
            }
            if (p == end) {
                return false;
            }
            for (double& v : xyz) {
                v *= factor;
                if (!std::isfinite(v)) {
                    return false;
                }
            }
            const int32_t point = points.AddPoint();
            std::copy_n(xyz, 3, points.ScanPoints.Row(point));
            addPoint(point);
            return true;
        };

        std::string_view raw;
        char padded[80];
        while (in.NextLine(raw)) {
            const int64_t lineNumber = in.Line() - 1;
            if (TrimBlanks(raw).empty()) {
                continue;
            }
            std::string_view line = raw.substr(0, 80);
            if (line.size() < 80) {
                std::memcpy(padded, raw.data(), raw.size());
                std::memset(padded + raw.size(), ' ', 80 - raw.size());
                line = std::string_view(padded, 80);
            }
            const char section = line[72];
            if (const size_t rank = kSections.find(section); rank != std::string_view::npos) {
                if (lastSection == 4) {
                    fault("A line after the Terminate section", lineNumber);
                }
                if (rank < lastSection) {
                    fault(std::string("A line of section ") + section + " after section " +
                              kSections[lastSection],
                          lineNumber);
                }
                lastSection = rank;
                ++sectionLines[rank];
            }
            switch (section) {
                case 'S':
                    break;
                case 'G':
                    global.append(line.substr(0, 72));
                    break;
                case 'D': {
                    if (!headerDone) {
                        endHeader();
                    }
                    const int32_t sequence = Column(line, 73, 7);
                    if (sequence % 2 == 1) {
                        const auto index = static_cast<size_t>(sequence / 2);
                        if (directory.size() <= index) {
                            directory.resize(index + 1);
                        }
                        directory[index] = {Column(line, 0, 8), Column(line, 48, 8),
                                            Column(line, 8, 8)};
                    }
                    break;
                }
                case 'P': {
                    if (!headerDone) {
                        endHeader();
                    }
                    const int32_t owner = Column(line, 64, 8);
                    if (!directory.empty() &&
                        (owner % 2 == 0 || static_cast<size_t>(owner / 2) >= directory.size() ||
                         directory[static_cast<size_t>(owner / 2)].type == 0)) {
                        fault("A Parameter line of Directory entry " + std::to_string(owner) +
                                  ", which is no entry",
                              lineNumber);
                    }
                    if (!record.empty() && owner != recordEntry) {
                        fault("A Parameter line of Directory entry " + std::to_string(owner) +
                                  " inside the record of entry " + std::to_string(recordEntry),
                              lineNumber);
                    }
                    if (record.empty()) {
                        recordEntry = owner;
                        recordLine = lineNumber;
                        // The pointers both ways: the entry's record starts here.
                        if (!directory.empty()) {
                            const int32_t start =
                                directory[static_cast<size_t>(owner / 2)].parameter;
                            const int32_t here = Column(line, 73, 7);
                            if (start != here) {
                                fault("Directory entry " + std::to_string(owner) +
                                          " points to Parameter line " + std::to_string(start) +
                                          ", its record starts at line " + std::to_string(here),
                                      lineNumber);
                            }
                        }
                        if (quickPoint(line)) {
                            break;
                        }
                        // Most records are one line without strings: cut them where they
                        // stand. A string ("nH...") or a record that goes on takes the long way.
                        fields.clear();
                        size_t start = 0;
                        bool whole = false;
                        for (size_t i = 0; i < 64; ++i) {
                            const char c = line[i];
                            if (c == parameterDelimiter || c == recordDelimiter) {
                                fields.push_back(line.substr(start, i - start));
                                start = i + 1;
                                whole = c == recordDelimiter;
                                if (whole) {
                                    break;
                                }
                            } else if (c == 'H' || c == 'h') {
                                break;
                            }
                        }
                        if (whole) {
                            takeRecord();
                            break;
                        }
                    }
                    record.append(line.substr(0, 64));
                    if (recordEnd.Feed(record)) {
                        recordEnd.Fields(record, fields);
                        takeRecord();
                        record.clear();
                        recordEnd.Reset();
                    } else if (record.size() > kMaxRecord) {
                        throw FileError{kErrLineTooLong,
                                        "Parameter record longer than " +
                                            std::to_string(kMaxRecord) + " bytes (line " +
                                            std::to_string(recordLine) + ") in " + request.path};
                    }
                    break;
                }
                case 'T': {
                    // The counts of the sections before it: a file cut short, or lines lost
                    // or added, shows here.
                    const char* names[] = {"Start", "Global", "Directory", "Parameter"};
                    for (size_t k = 0; k < 4; ++k) {
                        const std::string_view field = line.substr(k * 8, 8);
                        if (field[0] != kSections[k]) {
                            continue;
                        }
                        const int32_t stated = Column(field, 1, 7);
                        if (stated != sectionLines[k]) {
                            fault(std::string("The Terminate section counts ") +
                                      std::to_string(stated) + " " + names[k] +
                                      " lines, the file holds " + std::to_string(sectionLines[k]),
                                  lineNumber);
                        }
                    }
                    break;
                }
                case 'C':
                case 'B':
                    throw FileError{kErrUnreadableKind,
                                    "Compressed and binary IGES files are not read (line " +
                                        std::to_string(lineNumber) + ") in " + request.path};
                default:
                    throw FileError{kErrUnreadableKind,
                                    "Not a line of an IGES file: \"" + Excerpt(raw) + "\" (line " +
                                        std::to_string(lineNumber) + ") in " + request.path};
            }
            progress.Read(in);
        }
        // A file with a Directory states its structure to the end: without its Terminate line
        // it was cut short, and whatever records are missing would be lost in silence.
        if (!directory.empty() && lastSection != 4) {
            fault("The file ends without its Terminate section: it was cut short", in.LastLine());
        }
        if (!record.empty()) {
            // The last record lacked its delimiter; its fields point into `record`.
            record += recordDelimiter;
            if (SplitParameters(record, parameterDelimiter, recordDelimiter, fields)) {
                takeRecord();
            }
        }
        // Points placed by a transformation: in the file's units the matrix moves them by T;
        // the points are already scaled, so T is too.
        for (const Placed& p : placed) {
            const auto m = matrices.find(p.matrix);
            if (m == matrices.end()) {
                continue;
            }
            const auto& r = m->second;
            double* row = points.ScanPoints.Row(p.point);
            const double x = row[0], y = row[1], z = row[2];
            for (int k = 0; k < 3; ++k) {
                const size_t o = static_cast<size_t>(4 * k);
                row[k] = r[o] * x + r[o + 1] * y + r[o + 2] * z + r[o + 3] * factor;
                if (!std::isfinite(row[k])) {
                    throw FieldError(kErrNumberOutOfRange, GeneralText(row[k]), p.line,
                                     request.path);
                }
            }
        }
        if (definitions.empty()) {
            return;
        }
        // What a definition holds, its nested instances' definitions too, is no point of the
        // file's own; an instance puts each of its points where the file shows it.
        std::unordered_set<int32_t> inDefinition;
        for (const auto& [entry, members] : definitions) {
            inDefinition.insert(members.begin(), members.end());
        }
        const int32_t before = points.PointCount;
        std::vector<double> placedPoints;  // x, y, z of each, in instance order
        // An instance's map: p -> M(S p + T), M its own matrix, T in the file's units.
        auto instanceMap = [&](const Instance& instance) {
            Affine m;
            const size_t index = static_cast<size_t>(instance.entry / 2);
            if (index < directory.size() && directory[index].matrix > 0) {
                if (const auto found = matrices.find(directory[index].matrix);
                    found != matrices.end()) {
                    m = Affine::FromRows(found->second);
                    for (auto& row : m.m) {
                        row[3] *= factor;
                    }
                }
            }
            Affine scaleAndMove;
            for (int k = 0; k < 3; ++k) {
                scaleAndMove.m[k][k] = instance.scale;
                scaleAndMove.m[k][3] = instance.move[k] * factor;
            }
            return m.After(scaleAndMove);
        };
        int64_t visits = 0;
        auto place = [&](auto&& self, const Instance& instance, const Affine& outer,
                         int depth) -> void {
            if (depth > 32) {
                fault("Subfigures nested more than 32 deep: a definition that holds itself",
                      instance.line);
            }
            // Nested instances multiply: a damaged file must not keep the reader for ever.
            if (++visits > 10'000'000) {
                fault("Subfigure instances nested into more than 10000000 placements",
                      instance.line);
            }
            const auto definition = definitions.find(instance.definition);
            if (definition == definitions.end()) {
                fault("A subfigure instance of Directory entry " +
                          std::to_string(instance.definition) + ", which is no definition",
                      instance.line);
            }
            const Affine map = outer.After(instanceMap(instance));
            for (const int32_t member : definition->second) {
                if (const auto point = pointOfEntry.find(member); point != pointOfEntry.end()) {
                    double xyz[3];
                    map.Apply(points.ScanPoints.Row(point->second), xyz);
                    for (const double v : xyz) {
                        if (!std::isfinite(v)) {
                            throw FieldError(kErrNumberOutOfRange, GeneralText(v), instance.line,
                                             request.path);
                        }
                        placedPoints.push_back(v);
                    }
                    if (placedPoints.size() / 3 > static_cast<size_t>(kMaxIgesPoints)) {
                        fault("Subfigure instances that place more than " +
                                  std::to_string(kMaxIgesPoints) + " points",
                              instance.line);
                    }
                } else if (const auto nested = instances.find(member); nested != instances.end()) {
                    self(self, nested->second, map, depth + 1);
                }
            }
        };
        for (const int32_t entry : instanceOrder) {
            if (!inDefinition.contains(entry)) {
                place(place, instances[entry], Affine{}, 1);
            }
        }
        // The file's own points keep their order; the placed ones follow them.
        std::unordered_set<int32_t> memberPoint;
        for (const auto& [entry, point] : pointOfEntry) {
            if (inDefinition.contains(entry)) {
                memberPoint.insert(point);
            }
        }
        const int32_t kept = before - static_cast<int32_t>(memberPoint.size());
        int32_t to = before - static_cast<int32_t>(pointOfEntry.size());
        for (int32_t p = to + 1; p <= before; ++p) {
            if (memberPoint.contains(p)) {
                continue;
            }
            ++to;
            if (to != p) {
                std::copy_n(points.ScanPoints.Row(p), 3, points.ScanPoints.Row(to));
            }
        }
        points.PointCount = kept;
        for (size_t i = 0; i < placedPoints.size(); i += 3) {
            const int32_t p = points.AddPoint();
            std::copy_n(&placedPoints[i], 3, points.ScanPoints.Row(p));
        }
    });
}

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
}  // namespace

const FileFormat kIgesFormat{
    .label = "IGES",
    .extensions = kExtensions,
    .readerName = "ReadIGES",
    .writerName = "WriteIGES",
    .reader = ReadIGES,
    .writer = WriteIGES,
    .statesUnits = true,
    .scanSource = true,
    .helpText = ids::kFormatIgesHelp,
};

}  // namespace tervane
