#include "Csv.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "FileRun.h"
#include "NumberText.h"

namespace tervane {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The fields of a line as CSV files have always been cut: blanks and tabs around each, one
// comma or blanks between two; two commas in a row hold an empty field, and a comma that ends
// the line ends it.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    const size_t n = line.size();
    for (;;) {
        const size_t start = i;
        while (i < n && !IsBlank(line[i]) && line[i] != ',') {
            ++i;
        }
        fields.push_back(line.substr(start, i - start));
        while (i < n && IsBlank(line[i])) {
            ++i;
        }
        if (i < n && line[i] == ',') {
            ++i;
        }
        while (i < n && IsBlank(line[i])) {
            ++i;
        }
        if (i >= n) {
            return fields;
        }
    }
}

// A column name of a header line: a letter, then letters, digits or "_", in quotes or not.
bool IsName(std::string_view token) {
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"') {
        token = token.substr(1, token.size() - 2);
    }
    if (token.empty() || !std::isalpha(static_cast<unsigned char>(token[0]))) {
        return false;
    }
    for (const char c : token) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            return false;
        }
    }
    return true;
}

// "x,y,z", "X;Y;Z", "\"X\",\"Y\",\"Z\"": names only, as spreadsheets head their columns.
bool IsHeader(std::string_view line) {
    bool any = false;
    size_t i = 0;
    while (i < line.size()) {
        const size_t start = i;
        while (i < line.size() && !IsBlank(line[i]) && line[i] != ',' && line[i] != ';') {
            ++i;
        }
        const std::string_view token = line.substr(start, i - start);
        if (!token.empty()) {
            if (!IsName(token)) {
                return false;
            }
            any = true;
        }
        ++i;
    }
    return any;
}

// "1,5 2,5 3,5": three numbers with a decimal comma each, apart by blanks or semicolons.
bool LooksLikeDecimalCommas(std::string_view line) {
    int groups = 0;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (IsBlank(line[i]) || line[i] == ';')) {
            ++i;
        }
        if (i == line.size()) {
            break;
        }
        size_t j = i;
        if (line[j] == '-' || line[j] == '+') {
            ++j;
        }
        const size_t whole = j;
        while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j]))) {
            ++j;
        }
        if (j == whole || j == line.size() || line[j] != ',') {
            return false;
        }
        const size_t fraction = ++j;
        while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j]))) {
            ++j;
        }
        if (j == fraction || (j < line.size() && !IsBlank(line[j]) && line[j] != ';')) {
            return false;
        }
        ++groups;
        i = j;
    }
    return groups == 3;
}

// The three values of a line the quick path did not take, or the error that says why not.
void GeneralLine(std::string_view line, int64_t lineNumber, const std::string& path,
                 double* values) {
    const std::vector<std::string_view> fields = Fields(line);
    const std::string count = "The line holds " + std::to_string(fields.size()) + " values";
    if (LooksLikeDecimalCommas(line)) {
        throw LineError(kErrValueCount,
                        count +
                            ", numbers with decimal commas, it seems; a CSV scan file holds "
                            "x,y,z with decimal points on each line",
                        lineNumber, path);
    }
    double value = 0;
    for (size_t k = 0; k < fields.size(); ++k) {
        switch (ParseNumber(fields[k], value)) {
            case ParseStatus::Ok:
                if (k < 3) {
                    values[k] = value;
                }
                break;
            case ParseStatus::OutOfRange:
                throw FieldError(kErrNumberOutOfRange, fields[k], lineNumber, path);
            case ParseStatus::NotANumber:
                throw FieldError(kErrNotANumber, fields[k], lineNumber, path);
        }
    }
    if (fields.size() != 3) {
        throw LineError(kErrValueCount, count + "; a CSV scan file holds x,y,z on each line",
                        lineNumber, path);
    }
}

// The quick path's verdict on one line: the three values of a line of plain numbers, or none.
enum class LineKind : uint8_t { Empty, Quick, General };

LineKind QuickLine(std::string_view line, double* values) {
    const std::string_view text = TrimBlanks(line);
    if (text.empty()) {
        return LineKind::Empty;
    }
    const char* end = text.data() + text.size();
    const char* rest = PlainNumbers(text.data(), end, ',', values, 3);
    const bool quick =
        rest && (rest == end ||
                 (*rest == ',' && TrimBlanks(std::string_view(rest + 1, end - rest - 1)).empty()));
    return quick ? LineKind::Quick : LineKind::General;
}

// A line as the work threads parse it.
struct CsvLine {
    LineKind kind;
    double values[3];
};

}  // namespace

int16_t ReadCSV(const ReadRequest& request, FileContext ctx) {
    return RunReader(kCsvFormat, request, ctx, [&](TextInput& in, PointProgress& progress) {
        ScanPointSet& points = ctx.points;
        const double factor = UnitsFactor(request.inchesWanted, request.fileInches);
        // A point a line: a fourth value (a probe direction, say) must not become a point of
        // its own, nor a line of two shift the rest. Empty lines are skipped.
        bool firstLine = true;
        ReadLinesInPieces<CsvLine>(
            in,
            [](std::string_view line, CsvLine& parsed) {
                parsed.kind = QuickLine(line, parsed.values);
            },
            [&](int64_t lineNumber, std::string_view line, CsvLine& parsed, uint64_t consumed) {
                if (parsed.kind == LineKind::Empty) {
                    return;
                }
                if (parsed.kind == LineKind::General) {
                    const std::string_view text = TrimBlanks(line);
                    if (firstLine && IsHeader(text)) {
                        firstLine = false;
                        ShowStatus(ctx, StatusLine(ctx.ui, ids::kStatusReadingHeaderSkipped,
                                                   request.path));
                        return;
                    }
                    GeneralLine(text, lineNumber, request.path, parsed.values);
                }
                firstLine = false;
                const int32_t point = points.AddPoint();
                double* row = points.ScanPoints.Row(point);
                for (int k = 0; k < 3; ++k) {
                    // A value near the largest double can overflow when converted to other
                    // units.
                    const double scaled = parsed.values[k] * factor;
                    if (!std::isfinite(scaled)) {
                        throw FieldError(kErrNumberOutOfRange, GeneralText(parsed.values[k]),
                                         lineNumber, request.path);
                    }
                    row[k] = scaled;
                }
                progress.Read(consumed, in.Length());
            });
    });
}

int16_t WriteCSV(const WriteRequest& request, FileContext ctx) {
    return RunWriter(kCsvFormat, request, ctx, [&](TextOutput& out, PointProgress& progress) {
        const ScanPointSet& points = ctx.points;
        RequirePoints(points, request.path);
        WritePointLines(out, progress, points.ScanPoints, points.PointCount);
    });
}

namespace {
constexpr std::string_view kExtensions[] = {"csv"};
}  // namespace

const FileFormat kCsvFormat{
    .label = "CSV",
    .extensions = kExtensions,
    .readerName = "ReadCSV",
    .writerName = "WriteCSV",
    .reader = ReadCSV,
    .writer = WriteCSV,
    .scanSource = true,
    .helpText = ids::kFormatCsvHelp,
    .written = kFifteenDigits,
};

}  // namespace tervane
