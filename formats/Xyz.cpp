#include "Xyz.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FileRun.h"
#include "NumberText.h"

namespace tervane {
namespace {

// How the values of a line are apart: runs of blanks and tabs, or one comma or semicolon
// with blanks around it.
enum class Separator : uint8_t { Blanks, Comma, Semicolon };

// No line of a point holds more values: a longer one is refused by its count.
constexpr size_t kMaxFields = 64;
// The values a work thread keeps of a line; a line of more is parsed again when taken.
constexpr size_t kKept = 12;

Separator SeparatorOf(std::string_view line) {
    if (line.find(';') != std::string_view::npos) {
        return Separator::Semicolon;
    }
    return line.find(',') != std::string_view::npos ? Separator::Comma : Separator::Blanks;
}

// The fields of a trimmed line, at most kMaxFields + 1 of them (more are refused by count);
// an empty field between two commas stays, to be refused as no number.
void CutFields(std::string_view line, Separator separator, std::vector<std::string_view>& fields) {
    fields.clear();
    if (separator == Separator::Blanks) {
        for (size_t i = 0; i < line.size() && fields.size() <= kMaxFields;) {
            const size_t start = i;
            while (i < line.size() && !IsBlank(line[i])) {
                ++i;
            }
            fields.push_back(line.substr(start, i - start));
            while (i < line.size() && IsBlank(line[i])) {
                ++i;
            }
        }
        return;
    }
    const char mark = separator == Separator::Comma ? ',' : ';';
    for (size_t start = 0; fields.size() <= kMaxFields;) {
        const size_t end = line.find(mark, start);
        fields.push_back(TrimBlanks(line.substr(start, end - start)));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
}

// A line as the work threads parse it: its separator and values, or Other when a value is no
// plain number (a header, a fault) or the line holds more than kKept values.
struct XyzLine {
    enum class Kind : uint8_t { Empty, Numbers, Other };
    Kind kind = Kind::Empty;
    Separator separator = Separator::Blanks;
    uint8_t count = 0;
    double values[kKept];
};

void ParseLine(std::string_view raw, XyzLine& parsed) {
    const std::string_view line = TrimBlanks(raw);
    if (line.empty()) {
        parsed.kind = XyzLine::Kind::Empty;
        return;
    }
    thread_local std::vector<std::string_view> fields;
    parsed.separator = SeparatorOf(line);
    CutFields(line, parsed.separator, fields);
    parsed.kind = XyzLine::Kind::Other;
    if (fields.size() > kKept) {
        return;
    }
    for (size_t k = 0; k < fields.size(); ++k) {
        if (ParseNumber(fields[k], parsed.values[k]) != ParseStatus::Ok) {
            return;
        }
    }
    parsed.count = static_cast<uint8_t>(fields.size());
    parsed.kind = XyzLine::Kind::Numbers;
}

// A first line of column names: "//" before them (as CloudCompare writes them), or every field
// starting with a letter.
std::optional<std::string_view> HeaderNames(std::string_view line) {
    if (line.starts_with("//")) {
        return TrimBlanks(line.substr(2));
    }
    std::vector<std::string_view> fields;
    CutFields(line, SeparatorOf(line), fields);
    for (const std::string_view field : fields) {
        const std::string_view name = field.starts_with('"') ? field.substr(1) : field;
        if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) {
            return std::nullopt;
        }
    }
    return line;
}

// A first line that holds only the point count, as PTS files start.
std::optional<int64_t> PointCountLine(std::string_view line) {
    if (line.empty() || line.size() > 12 ||
        !std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    int64_t count = 0;
    std::from_chars(line.data(), line.data() + line.size(), count);
    return count;
}

// How the lines of a file hold their points: decided by its header, else by its first point.
class XyzLayout {
public:
    XyzLayout(const std::string& path, LeftOut* leftOut) : path_(path), leftOut_(leftOut) {}

    bool Directions() const { return directions_; }
    // Whether the directions come from a file without names, so must look like directions.
    bool DirectionsUnnamed() const { return directions_ && !named_; }

    void TakeHeader(std::string_view names, int64_t lineNumber) {
        std::vector<std::string_view> fields;
        CutFields(names, SeparatorOf(names), fields);
        if (fields.size() > kMaxFields) {
            throw CountError(fields.size(), lineNumber);
        }
        int seen[6] = {0, 0, 0, 0, 0, 0};
        std::vector<std::string> leftOut;
        roles_.clear();
        for (const std::string_view name : fields) {
            const int role = PointColumnRole(name);
            roles_.push_back(role);
            if (role == kColumnLeftOut) {
                leftOut.emplace_back(name);
            } else if (++seen[role] > 1) {
                throw LineError(kErrDamagedFile, Say(ids::kMsgColumnTwice, Excerpt(name)),
                                lineNumber, path_);
            }
        }
        const bool direction = seen[3] || seen[4] || seen[5];
        if (!(seen[0] && seen[1] && seen[2]) || (direction && !(seen[3] && seen[4] && seen[5]))) {
            throw LineError(
                kErrIncompleteEntity,
                Say(direction ? ids::kMsgXyzHeaderSomeDirection : ids::kMsgXyzHeaderNoPoint),
                lineNumber, path_);
        }
        directions_ = direction;
        named_ = true;
        NoteLeftOut(std::move(leftOut));
    }

    // The first point's line: its separator holds for every line; without a header, its
    // count of values decides which is which.
    void TakeFirst(size_t count, Separator separator, int64_t lineNumber) {
        separator_ = separator;
        if (named_) {
            return;
        }
        if (count < 3 || count > kMaxFields) {
            throw CountError(count, lineNumber);
        }
        roles_.clear();
        std::vector<std::string> leftOut;
        for (size_t k = 0; k < count; ++k) {
            const bool direction = count == 6 && k >= 3;
            roles_.push_back(k < 3 || direction ? static_cast<int>(k) : kColumnLeftOut);
            if (roles_.back() == kColumnLeftOut) {
                leftOut.push_back(std::to_string(k + 1));  // the column by its place
            }
        }
        directions_ = count == 6;
        NoteLeftOut(std::move(leftOut));
    }

    void Check(size_t count, Separator separator, int64_t lineNumber) const {
        if (separator != separator_) {
            throw LineError(kErrValueCount, Say(ids::kMsgXyzSeparator), lineNumber, path_);
        }
        if (count != roles_.size()) {
            throw CountError(count, lineNumber);
        }
    }

    void Place(const double* numbers, double* values) const {
        PlaceColumns(roles_, numbers, values);
    }

    FileError CountError(size_t count, int64_t lineNumber) const {
        // Fields are cut no further than one past the most a line may hold.
        const bool more = count > kMaxFields;
        if (!roles_.empty()) {
            return LineError(kErrValueCount,
                             Say(more ? ids::kMsgMoreThanCountOfFile : ids::kMsgCountOfFile,
                                 more ? kMaxFields : count, roles_.size()),
                             lineNumber, path_);
        }
        return LineError(
            kErrValueCount,
            Say(more ? ids::kMsgXyzMoreThanCount : ids::kMsgXyzCount, more ? kMaxFields : count),
            lineNumber, path_);
    }

private:
    void NoteLeftOut(std::vector<std::string> columns) {
        if (leftOut_) {
            leftOut_->columns = std::move(columns);
        }
    }

    const std::string& path_;
    LeftOut* leftOut_;
    bool named_ = false;
    bool directions_ = false;
    Separator separator_ = Separator::Blanks;
    std::vector<int> roles_;  // by column: the value it holds, or kColumnLeftOut
};

// The values of a line the work threads could not take: each a number, or the error naming
// the first that is none.
size_t SlowValues(std::string_view line, Separator separator, int64_t lineNumber,
                  const std::string& path, std::vector<double>& numbers) {
    RequireText(line, lineNumber, path);
    std::vector<std::string_view> fields;
    CutFields(line, separator, fields);
    numbers.clear();
    for (const std::string_view field : fields) {
        if (numbers.size() == kMaxFields) {
            break;  // refused by its count
        }
        double value = 0;
        switch (ParseNumber(field, value)) {
            case ParseStatus::Ok:
                numbers.push_back(value);
                continue;
            case ParseStatus::OutOfRange:
                throw FieldError(kErrNumberOutOfRange, field, lineNumber, path);
            case ParseStatus::NotANumber:
                throw FieldError(kErrNotANumber, field, lineNumber, path);
        }
    }
    return fields.size();
}

// A direction read from a file that does not name its columns must be one: six values of
// another kind (colours, a normal's absence as 0 0 0) would pass for directions otherwise.
void RequireDirection(const double* direction, int64_t lineNumber, const std::string& path) {
    const double length = std::hypot(direction[0], direction[1], direction[2]);
    if (!(std::fabs(length - 1) <= 1e-3)) {
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, length).ptr;
        throw LineError(kErrValueCount, Say(ids::kMsgXyzNoDirection, std::string_view(text, end)),
                        lineNumber, path);
    }
}

// Reads the lines of a text point cloud into the point set.
class XyzReader {
public:
    XyzReader(const ReadRequest& request, FileContext& ctx, TextInput& in, PointProgress& progress)
        : request_(request),
          ctx_(ctx),
          in_(in),
          progress_(progress),
          layout_(request.path, request.leftOut),
          factor_(UnitsFactor(request.inchesWanted, request.fileInches)) {}

    void Read() {
        const int32_t before = ctx_.points.PointCount;
        ReadLinesInPieces<XyzLine>(
            in_, ParseLine,
            [&](int64_t lineNumber, std::string_view line, XyzLine& parsed, uint64_t consumed) {
                Take(lineNumber, TrimBlanks(line), parsed);
                progress_.Read(consumed, in_.Length());
            });
        const int64_t read = ctx_.points.PointCount - before;
        if (declared_ && *declared_ != read) {
            throw LineError(kErrValueCount, Say(ids::kMsgXyzDeclaredCount, *declared_, read),
                            in_.LastLine(), request_.path);
        }
    }

private:
    void Take(int64_t lineNumber, std::string_view line, XyzLine& parsed) {
        if (parsed.kind == XyzLine::Kind::Empty) {
            return;
        }
        // The point count of a PTS file comes first, or after the names (as CloudCompare puts
        // both).
        if (countAllowed_) {
            countAllowed_ = false;
            if (parsed.kind == XyzLine::Kind::Numbers && parsed.count == 1 &&
                (declared_ = PointCountLine(line))) {
                return;
            }
        }
        if (first_) {
            first_ = false;
            if (parsed.kind == XyzLine::Kind::Other) {
                RequireText(line, lineNumber, request_.path);
                if (const auto names = HeaderNames(line)) {
                    layout_.TakeHeader(*names, lineNumber);
                    ShowStatus(
                        ctx_, StatusLine(ctx_.ui, ids::kStatusReadingHeaderSkipped, request_.path));
                    countAllowed_ = !declared_;
                    return;
                }
            }
        }
        const double* numbers = parsed.values;
        size_t count = parsed.count;
        if (parsed.kind == XyzLine::Kind::Other) {
            count = SlowValues(line, parsed.separator, lineNumber, request_.path, slow_);
            numbers = slow_.data();
        }
        if (!started_) {
            started_ = true;
            layout_.TakeFirst(count, parsed.separator, lineNumber);
        }
        layout_.Check(count, parsed.separator, lineNumber);
        Store(numbers, lineNumber);
    }

    void Store(const double* numbers, int64_t lineNumber) {
        double values[6] = {0, 0, 0, 0, 0, 0};
        layout_.Place(numbers, values);
        if (layout_.DirectionsUnnamed()) {
            RequireDirection(values + 3, lineNumber, request_.path);
        }
        AddTextPoint(ctx_.points, values, layout_.Directions(), factor_, lineNumber, request_.path);
    }

    const ReadRequest& request_;
    FileContext& ctx_;
    TextInput& in_;
    PointProgress& progress_;
    XyzLayout layout_;
    double factor_;
    bool first_ = true;                // no line of content taken yet
    bool countAllowed_ = true;         // the next line of content may be a PTS point count
    bool started_ = false;             // the first point's line is taken
    std::optional<int64_t> declared_;  // the point count a PTS file's first line gives
    std::vector<double> slow_;
};

}  // namespace

int16_t ReadXYZ(const ReadRequest& request, FileContext ctx) {
    return RunReader(kXyzFormat, request, ctx, [&](TextInput& in, PointProgress& progress) {
        XyzReader(request, ctx, in, progress).Read();
    });
}

int16_t WriteXYZ(const WriteRequest& request, FileContext ctx) {
    return RunWriter(kXyzFormat, request, ctx, [&](TextOutput& out, PointProgress& progress) {
        const ScanPointSet& points = ctx.points;
        RequirePoints(points, request.path);
        const int32_t n = points.PointCount;
        const bool directions = n > 0 && points.ScanVectors && points.ScanVectors->Size() >= n;
        if (FileExtension(request.path) == "pts") {
            out.Write(std::to_string(n) + "\n");  // a PTS reader takes the count first
        }
        // Formatted in pieces on the work threads: the shortest text that reads back as the
        // same double; what no reader takes back (an infinity) is not written.
        WriteRows(out, progress, n, 6 * 32, [&](char* p, int32_t i) {
            const double* xyz = points.ScanPoints.Row(i);
            const double* ijk = directions ? points.ScanVectors->Row(i) + 3 : nullptr;
            for (int k = 0; k < (directions ? 6 : 3); ++k) {
                const double value = k < 3 ? xyz[k] : ijk[k - 3];
                if (!std::isfinite(value)) {
                    throw ErrorOf(kErrNumberOutOfRange,
                                  Say(ids::kMsgInfiniteValue, i, request.path));
                }
                if (k > 0) {
                    *p++ = ' ';
                }
                p = std::to_chars(p, p + 32, value).ptr;
            }
            *p++ = '\n';
            return p;
        });
    });
}

namespace {
constexpr std::string_view kExtensions[] = {"xyz", "txt", "asc", "pts"};
}  // namespace

const FileFormat kXyzFormat{
    .label = "XYZ text",
    .extensions = kExtensions,
    .readerName = "ReadXYZ",
    .writerName = "WriteXYZ",
    .reader = ReadXYZ,
    .writer = WriteXYZ,
    .scanSource = true,
    .helpText = ids::kFormatXyzHelp,
    .written = {},
};

}  // namespace tervane
