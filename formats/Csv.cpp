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

// The text inside a field's double quotes, doubled quotes in it made one ("1,5", as
// spreadsheets and pandas quote them); the field as it stands otherwise.
std::string_view Unquoted(std::string_view field, std::string& buffer) {
    if (field.size() < 2 || field.front() != '"' || field.back() != '"') {
        return field;
    }
    field = field.substr(1, field.size() - 2);
    if (field.find('"') == std::string_view::npos) {
        return field;
    }
    buffer.clear();
    for (size_t i = 0; i < field.size(); ++i) {
        buffer += field[i];
        if (field[i] == '"' && i + 1 < field.size() && field[i + 1] == '"') {
            ++i;
        }
    }
    return buffer;
}

// The position after the quoted field that starts at line[i], or the line's end.
size_t PastQuotes(std::string_view line, size_t i) {
    for (++i; i < line.size(); ++i) {
        if (line[i] == '"') {
            if (i + 1 < line.size() && line[i + 1] == '"') {
                ++i;
            } else {
                return i + 1;
            }
        }
    }
    return line.size();
}

// The fields of a line as spreadsheets write it in most of Europe: apart by ";", blanks around
// each, quotes kept for Unquoted.
std::vector<std::string_view> SemicolonFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (size_t i = 0;;) {
        while (i < line.size() && line[i] != ';') {
            i = line[i] == '"' ? PastQuotes(line, i) : i + 1;
        }
        fields.push_back(TrimBlanks(line.substr(start, i - start)));
        if (i >= line.size()) {
            return fields;
        }
        start = ++i;
    }
}

// Whether `line` holds a ";" outside quotes.
bool HasSemicolon(std::string_view line) {
    for (size_t i = 0; i < line.size();) {
        if (line[i] == ';') {
            return true;
        }
        i = line[i] == '"' ? PastQuotes(line, i) : i + 1;
    }
    return false;
}

// How the lines of a file hold their points, as its first line (a header, or the first point)
// shows: the field separator, the count of fields, and which value each field holds.
class CsvLayout {
public:
    CsvLayout(const std::string& path, LeftOut* leftOut) : path_(path), leftOut_(leftOut) {}

    bool Decided() const { return decided_; }
    bool Directions() const { return directions_; }

    // The first line, of column names: decides the layout where it names x, y and z; else the
    // first point does, as for a file without a header.
    void TakeHeader(std::string_view line, int64_t lineNumber) {
        const std::vector<std::string_view> names =
            HasSemicolon(line) ? SemicolonFields(line) : Fields(line);
        if (names.size() > kMaxFields) {
            throw LineError(kErrValueCount,
                            Say(ids::kMsgCsvHeaderTooWide, names.size(), kMaxFields), lineNumber,
                            path_);
        }
        std::vector<int> roles;
        int seen[6] = {0, 0, 0, 0, 0, 0};
        std::vector<std::string> leftOut;
        for (const std::string_view name : names) {
            const int role = PointColumnRole(name);
            roles.push_back(role);
            if (role == kColumnLeftOut) {
                std::string buffer;
                leftOut.emplace_back(Unquoted(name, buffer));
            } else if (++seen[role] > 1) {
                throw LineError(kErrDamagedFile, Say(ids::kMsgColumnTwice, Excerpt(name)),
                                lineNumber, path_);
            }
        }
        const bool point = seen[0] || seen[1] || seen[2];
        if (!point) {
            return;  // names of another kind: the columns are read by their place
        }
        const bool direction = seen[3] || seen[4] || seen[5];
        if (!(seen[0] && seen[1] && seen[2]) || (direction && !(seen[3] && seen[4] && seen[5]))) {
            throw LineError(
                kErrIncompleteEntity,
                Say(direction ? ids::kMsgCsvHeaderSomeDirection : ids::kMsgCsvHeaderSomePoint),
                lineNumber, path_);
        }
        roles_ = std::move(roles);
        directions_ = direction;
        decided_ = true;  // the separator still follows from the first point's line
        if (leftOut_) {
            leftOut_->columns = std::move(leftOut);
        }
    }

    // The layout of a file without a header, from its first point's line: `count` fields.
    void Decide(size_t count, int64_t lineNumber) {
        if (count != 3 && count != 6) {
            throw CountError(count, lineNumber);
        }
        roles_.clear();
        for (size_t k = 0; k < count; ++k) {
            roles_.push_back(static_cast<int>(k));
        }
        directions_ = count == 6;
        decided_ = true;
    }

    // The values of a line of plain numbers apart by "," (a line as this system writes it).
    void TakeQuick(const double* numbers, int count, int64_t lineNumber, double* values) {
        if (!decided_) {
            Decide(static_cast<size_t>(count), lineNumber);
        }
        Separator(false, lineNumber);
        if (static_cast<size_t>(count) != roles_.size()) {
            throw CountError(static_cast<size_t>(count), lineNumber);
        }
        Place(numbers, values);
    }

    // The values of any other line, or the error that says why there are none.
    void TakeGeneral(std::string_view line, int64_t lineNumber, double* values) {
        // A line of ";" after lines of "," is read as they are, and fails as they would.
        const bool semicolons = HasSemicolon(line) && (!separated_ || semicolons_);
        if (semicolons) {
            const std::vector<std::string_view> fields = SemicolonFields(line);
            if (!decided_) {
                Decide(fields.size(), lineNumber);
            }
            Separator(true, lineNumber);
            if (fields.size() != roles_.size()) {
                throw CountError(fields.size(), lineNumber);
            }
            double numbers[kMaxFields];
            for (size_t k = 0; k < fields.size(); ++k) {
                numbers[k] = SemicolonNumber(fields[k], lineNumber);
            }
            Place(numbers, values);
            return;
        }
        // As CSV files have always been read: "," or blanks apart, decimal points.
        const std::vector<std::string_view> fields = Fields(line);
        if (LooksLikeDecimalCommas(line)) {
            throw LineError(kErrValueCount, Say(ids::kMsgCsvDecimalCommas, fields.size()),
                            lineNumber, path_);
        }
        double numbers[kMaxFields];
        std::string buffer;
        for (size_t k = 0; k < fields.size(); ++k) {
            const std::string_view field = Unquoted(fields[k], buffer);
            const double value = Number(field, field, lineNumber);
            if (k < kMaxFields) {
                numbers[k] = value;
            }
        }
        if (!decided_) {
            Decide(fields.size(), lineNumber);
        }
        Separator(false, lineNumber);
        if (fields.size() != roles_.size()) {
            throw CountError(fields.size(), lineNumber);
        }
        Place(numbers, values);
    }

private:
    // The first point's line decides whether values are apart by ";" (with decimal commas);
    // every line after it must be so too.
    void Separator(bool semicolons, int64_t lineNumber) {
        if (!separated_) {
            separated_ = true;
            semicolons_ = semicolons;
        } else if (semicolons != semicolons_) {
            throw Mixed(lineNumber);
        }
    }

    // No line of a point holds more: a longer one is refused by its count.
    static constexpr size_t kMaxFields = 64;

    // A number of a ";" file: "," is its decimal mark; one with both marks is none.
    double SemicolonNumber(std::string_view field, int64_t lineNumber) const {
        std::string buffer;
        std::string text(Unquoted(field, buffer));
        const size_t comma = text.find(',');
        if (comma != std::string::npos) {
            if (text.find('.') != std::string::npos ||
                text.find(',', comma + 1) != std::string::npos) {
                throw FieldError(kErrNotANumber, field, lineNumber, path_);
            }
            text[comma] = '.';
        }
        return Number(text, field, lineNumber);
    }

    // The number `text` is, or the error that names the field as the file holds it (`shown`).
    double Number(std::string_view text, std::string_view shown, int64_t lineNumber) const {
        double value = 0;
        switch (ParseNumber(text, value)) {
            case ParseStatus::Ok:
                return value;
            case ParseStatus::OutOfRange:
                throw FieldError(kErrNumberOutOfRange, shown, lineNumber, path_);
            case ParseStatus::NotANumber:
                break;
        }
        throw FieldError(kErrNotANumber, shown, lineNumber, path_);
    }

    void Place(const double* numbers, double* values) const {
        PlaceColumns(roles_, numbers, values);
    }

    FileError CountError(size_t count, int64_t lineNumber) const {
        if (decided_ && roles_.size() != 3) {
            const bool named = directions_ && roles_.size() == 6;
            return LineError(kErrValueCount,
                             Say(named ? ids::kMsgCsvCountOfFileDirections : ids::kMsgCountOfFile,
                                 count, roles_.size()),
                             lineNumber, path_);
        }
        return LineError(kErrValueCount,
                         Say(decided_ ? ids::kMsgCsvCountDecided : ids::kMsgCsvCount, count),
                         lineNumber, path_);
    }

    FileError Mixed(int64_t lineNumber) const {
        return LineError(kErrValueCount,
                         Say(semicolons_ ? ids::kMsgCsvNotSemicolons : ids::kMsgCsvSemicolons),
                         lineNumber, path_);
    }

    const std::string& path_;
    LeftOut* leftOut_;
    bool decided_ = false;    // which field holds which value
    bool separated_ = false;  // whether fields are apart by ";"
    bool semicolons_ = false;
    bool directions_ = false;
    std::vector<int> roles_;  // by field: the value it holds, or kColumnLeftOut
};

// The quick path's verdict on one line: the values of a line of plain numbers, or none.
enum class LineKind : uint8_t { Empty, Quick, General };

// The values of a line of 3 or 6 plain numbers apart by ",", as this system writes them.
LineKind QuickLine(std::string_view line, double* values, int& count) {
    const std::string_view text = TrimBlanks(line);
    if (text.empty()) {
        return LineKind::Empty;
    }
    const char* end = text.data() + text.size();
    const auto ends = [&](const char* rest) {
        return rest &&
               (rest == end ||
                (*rest == ',' && TrimBlanks(std::string_view(rest + 1, end - rest - 1)).empty()));
    };
    const char* rest = PlainNumbers(text.data(), end, ',', values, 3);
    if (ends(rest)) {
        count = 3;
        return LineKind::Quick;
    }
    if (rest && rest != end && *rest == ',') {
        const char* more = PlainNumbers(rest + 1, end, ',', values + 3, 3);
        if (ends(more)) {
            count = 6;
            return LineKind::Quick;
        }
    }
    return LineKind::General;
}

// A line as the work threads parse it.
struct CsvLine {
    LineKind kind;
    int count;
    double values[6];
};

}  // namespace

int16_t ReadCSV(const ReadRequest& request, FileContext ctx) {
    return RunReader(kCsvFormat, request, ctx, [&](TextInput& in, PointProgress& progress) {
        ScanPointSet& points = ctx.points;
        const double factor = UnitsFactor(request.inchesWanted, request.fileInches);
        // A point a line, 3 values (x,y,z) or 6 (and a direction i,j,k) on every line, as the
        // first line says, or a header naming the columns: a seventh value must not become a
        // point of its own, nor a line of two shift the rest. Empty lines are skipped.
        bool firstLine = true;
        CsvLayout layout(request.path, request.leftOut);
        ReadLinesInPieces<CsvLine>(
            in,
            [](std::string_view line, CsvLine& parsed) {
                parsed.kind = QuickLine(line, parsed.values, parsed.count);
            },
            [&](int64_t lineNumber, std::string_view line, CsvLine& parsed, uint64_t consumed) {
                if (parsed.kind == LineKind::Empty) {
                    return;
                }
                double values[6] = {0, 0, 0, 0, 0, 0};
                if (parsed.kind == LineKind::General) {
                    // A spreadsheet's own file renamed .csv is binary, not a column of bad
                    // numbers.
                    RequireText(line, lineNumber, request.path);
                    // A byte-order mark before the first line is gone already.
                    const std::string_view text = TrimBlanks(line);
                    if (firstLine && IsHeader(text)) {
                        firstLine = false;
                        layout.TakeHeader(text, lineNumber);
                        ShowStatus(ctx, StatusLine(ctx.ui, ids::kStatusReadingHeaderSkipped,
                                                   request.path));
                        return;
                    }
                    layout.TakeGeneral(text, lineNumber, values);
                } else {
                    layout.TakeQuick(parsed.values, parsed.count, lineNumber, values);
                }
                firstLine = false;
                AddTextPoint(points, values, layout.Directions(), factor, lineNumber, request.path);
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
