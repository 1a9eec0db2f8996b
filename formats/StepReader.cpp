// The STEP reader: statements cut from the text, the instance table, and the placing of the
// point sets of representations, parts and assemblies.
#include "Step.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Affine.h"
#include "FileRun.h"
#include "NumberText.h"

namespace tervane {
namespace {

// No entity of a points file comes near this; a longer one is damage, not data.
constexpr size_t kLongestEntity = size_t{16} << 20;
// Real files convert a unit from another once (the inch from the millimetre), rarely twice.
constexpr size_t kLongestUnitChain = 16;
// Beyond the points a file holds, what its representations may place by listing a set again;
// as many as the other readers place, and walking the members of sets as often again as that.
constexpr uint64_t kMostPlacedPoints = 50'000'000;
constexpr uint64_t kMostSetVisits = 200'000'000;
// Real assemblies nest a few levels deep and place a part some thousands of times at most.
constexpr int kDeepestAssembly = 32;
constexpr uint64_t kMostInstances = 1'000'000;

// The position after the string that starts at text[i] ("'...'", quotes doubled inside).
size_t PastString(std::string_view text, size_t i) {
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\'') {
            if (i + 1 < text.size() && text[i + 1] == '\'') {
                ++i;
            } else {
                return i + 1;
            }
        }
    }
    return text.size();
}

// The statements of an exchange file: the text up to each ";" outside strings and comments,
// and the line each starts on, cut as the lines come. Comments are dropped; a line end is a
// blank outside a string and nothing inside one (a string may be broken over lines).
class Statements {
public:
    explicit Statements(const std::string& path) : path_(path) {}

    // True when no statement is under way: a line that comes now starts afresh.
    bool Idle() const { return text_.empty() && !inString_ && !inComment_; }

    // Hands each statement that ends on line `number` to take(statement, line), `line` being
    // the one it starts on; the rest waits for the next line. take may throw to stop.
    template <class Take>
    void Feed(std::string_view line, int64_t number, Take&& take) {
        RequireText(line, number, path_);
        if (!text_.empty() && !inString_) {
            text_ += ' ';
        }
        size_t pos = 0;
        while (pos < line.size()) {
            // Most statements stand whole on the rest of a line: taken from there, uncopied.
            if (Idle()) {
                const std::string_view rest = line.substr(pos);
                if (const size_t end = WholeStatement(rest); end != std::string_view::npos) {
                    pos += end + 1;
                    take(TrimBlanks(rest.substr(0, end)), number);
                    continue;
                }
            }
            // The run up to the next character that matters in this state goes in one piece.
            const std::string_view rest = line.substr(pos);
            const size_t run = inComment_  ? std::min(rest.size(), rest.find('*'))
                               : inString_ ? std::min(rest.size(), rest.find('\''))
                                           : Plain(rest);
            if (run > 0) {
                if (!inComment_) {
                    const std::string_view piece = rest.substr(0, run);
                    if (start_ == 0 && !TrimBlanks(piece).empty()) {
                        start_ = number;
                    }
                    Append(piece);
                }
                pos += run;
                continue;
            }
            const char c = line[pos++];
            if (inComment_) {
                if (c == '*' && pos < line.size() && line[pos] == '/') {
                    ++pos;
                    inComment_ = false;
                }
                continue;
            }
            if (inString_) {
                text_ += c;
                if (c == '\'') {
                    if (pos < line.size() && line[pos] == '\'') {
                        text_ += line[pos++];
                    } else {
                        inString_ = false;
                    }
                }
                continue;
            }
            if (c == '/' && pos < line.size() && line[pos] == '*') {
                ++pos;
                inComment_ = true;
                continue;
            }
            if (c == ';') {
                const int64_t start = start_ > 0 ? start_ : number;
                start_ = 0;
                take(TrimBlanks(text_), start);
                text_.clear();
                continue;
            }
            if (c == '\'') {
                inString_ = true;
            }
            if (start_ == 0 && c != ' ' && c != '\t') {
                start_ = number;
            }
            Append(std::string_view(&c, 1));
        }
    }

    // At the end of the file (its last line `lastLine`): refuses a statement under way.
    void Finish(int64_t lastLine) const {
        if (!TrimBlanks(text_).empty() || inString_ || inComment_) {
            // Named by the line the statement starts on.
            throw LineError(kErrIncompleteEntity, Say(ids::kMsgStepEndsInStatement),
                            start_ > 0 ? start_ : lastLine, path_);
        }
    }

    // Whether `line` is one statement and nothing after it, and where it ends (its ";").
    static bool OneStatement(std::string_view line, size_t& end) {
        end = WholeStatement(line);
        return end != std::string_view::npos && end + 1 == line.size();
    }

private:
    void Append(std::string_view piece) {
        text_ += piece;
        if (text_.size() > kLongestEntity) {
            throw LineError(kErrLineTooLong, Say(ids::kMsgStepLongStatement, kLongestEntity),
                            start_, path_);
        }
    }

    // The length of the run before the first ";", "'" or "/" of `text`.
    static size_t Plain(std::string_view text) {
        size_t i = 0;
        while (i < text.size() && text[i] != ';' && text[i] != '\'' && text[i] != '/') {
            ++i;
        }
        return i;
    }

    // Where the statement at the start of `text` ends (its ";"), when it ends there with its
    // strings and without a comment; else npos.
    static size_t WholeStatement(std::string_view text) {
        for (size_t i = 0; i < text.size();) {
            i += Plain(text.substr(i));
            if (i >= text.size() || text[i] == '/') {
                return std::string_view::npos;
            }
            if (text[i] == ';') {
                return i;
            }
            i = PastString(text, i);  // past the line's end when the string goes on
        }
        return std::string_view::npos;
    }

    const std::string& path_;
    std::string text_;
    int64_t start_ = 0;
    bool inString_ = false;
    bool inComment_ = false;
};

// The arguments of the call `keyword(...)` in `text` (a simple or complex entity), split at
// its top-level commas and trimmed; nothing when the text holds no such call.
std::optional<std::vector<std::string_view>> Arguments(std::string_view text,
                                                       std::string_view keyword) {
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\'') {
            i = PastString(text, i);
            continue;
        }
        const bool boundary = i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) ||
                                          text[i - 1] == '_' || text[i - 1] == '-');
        if (!boundary || text.compare(i, keyword.size(), keyword) != 0) {
            ++i;
            continue;
        }
        size_t j = i + keyword.size();
        while (j < text.size() && IsBlank(text[j])) {
            ++j;
        }
        if (j >= text.size() || text[j] != '(') {
            ++i;
            continue;
        }
        std::vector<std::string_view> arguments;
        int depth = 0;
        size_t start = j + 1;
        for (size_t k = j; k < text.size();) {
            const char c = text[k];
            if (c == '\'') {
                k = PastString(text, k);
                continue;
            }
            if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (--depth == 0) {
                    arguments.push_back(TrimBlanks(text.substr(start, k - start)));
                    return arguments;
                }
            } else if (c == ',' && depth == 1) {
                arguments.push_back(TrimBlanks(text.substr(start, k - start)));
                start = k + 1;
            }
            ++k;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// The items of a list "(a,b,c)", trimmed; nothing when `text` is no list.
std::optional<std::vector<std::string_view>> ListItems(std::string_view text) {
    text = TrimBlanks(text);
    if (text.size() < 2 || text.front() != '(' || text.back() != ')') {
        return std::nullopt;
    }
    std::vector<std::string_view> items;
    int depth = 0;
    size_t start = 1;
    for (size_t k = 1; k + 1 < text.size(); ++k) {
        const char c = text[k];
        if (c == '\'') {
            k = PastString(text, k) - 1;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            items.push_back(TrimBlanks(text.substr(start, k - start)));
            start = k + 1;
        }
    }
    const std::string_view last = TrimBlanks(text.substr(start, text.size() - 1 - start));
    if (!last.empty() || !items.empty()) {
        items.push_back(last);
    }
    return items;
}

// The instance number of a reference "#12", or nothing.
std::optional<uint64_t> Reference(std::string_view text) {
    text = TrimBlanks(text);
    uint64_t id = 0;
    if (text.size() < 2 || text[0] != '#') {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(text.data() + 1, text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return id;
}

// What the reader keeps of an instance: points, point sets, representations, and the text of
// units and contexts (Unit), which are few; of anything else only that it is there.
enum class Kind : uint8_t { Point, Set, Representation, Unit, Other };

struct Instance {
    Kind kind = Kind::Other;
    uint32_t index = 0;  // into the table of its kind
    int64_t line = 0;
};

// Instance numbers one after another, as a list of references mostly holds them.
struct Run {
    uint64_t first = 0;
    uint32_t count = 0;
};

// Where each instance is, by its number, in four bytes: the index of a point, or that of any
// other instance among the others. Numbers a file of that length could hold one after another
// are looked up in a table, higher ones in a map; a file of millions of points then costs four
// bytes a point here, not a map node.
class InstanceNumbers {
public:
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr uint32_t kOther = uint32_t{1} << 31;

    explicit InstanceNumbers(uint64_t fileLength) : tableLimit_(fileLength / 16 + 4096) {
        // Room for the numbers of a file of points, a statement of some 40 bytes each; only
        // the places used are touched.
        table_.reserve(static_cast<size_t>(fileLength / 40 + 4096));
    }

    // False when `id` has a place already.
    bool Add(uint64_t id, uint32_t place) {
        ++count_;
        if (id < tableLimit_) {
            if (table_.size() <= id) {
                table_.resize(static_cast<size_t>(id) + 1, kNone);
            }
            if (table_[id] != kNone) {
                return false;
            }
            table_[id] = place;
            return true;
        }
        return map_.emplace(id, place).second;
    }

    uint32_t Find(uint64_t id) const {
        if (id < table_.size()) {
            return table_[id];
        }
        const auto found = map_.find(id);
        return found == map_.end() ? kNone : found->second;
    }

    bool Empty() const { return count_ == 0; }

private:
    uint64_t tableLimit_;
    std::vector<uint32_t> table_;
    std::unordered_map<uint64_t, uint32_t> map_;
    uint64_t count_ = 0;
};

// A point as writers lay it out, "CARTESIAN_POINT('name',(x,y,z))" with blanks anywhere
// between; nothing for anything else, which the general path then reads or refuses.
std::optional<std::array<double, 3>> QuickPoint(std::string_view body) {
    size_t i = std::string_view("CARTESIAN_POINT").size();
    const auto skip = [&] {
        while (i < body.size() && IsBlank(body[i])) {
            ++i;
        }
    };
    const auto expect = [&](char c) {
        skip();
        return i < body.size() && body[i++] == c;
    };
    if (!expect('(')) {
        return std::nullopt;
    }
    skip();
    if (i >= body.size() || body[i] != '\'') {
        return std::nullopt;
    }
    i = PastString(body, i);
    if (!expect(',') || !expect('(')) {
        return std::nullopt;
    }
    std::array<double, 3> xyz{0, 0, 0};
    for (size_t k = 0; k < 3; ++k) {
        size_t end = i;
        while (end < body.size() && body[end] != ',' && body[end] != ')') {
            ++end;
        }
        if (ParseNumber(TrimBlanks(body.substr(i, end - i)), xyz[k]) != ParseStatus::Ok ||
            end == body.size()) {
            return std::nullopt;
        }
        i = end + 1;
        if (body[end] == ')') {
            break;
        }
        if (k == 2) {
            return std::nullopt;
        }
    }
    if (!expect(')')) {
        return std::nullopt;
    }
    skip();
    return i == body.size() ? std::optional(xyz) : std::nullopt;
}

// An entity instance's statement, "#id=body", split; nothing when it is not one.
struct InstanceText {
    uint64_t id;
    std::string_view body;
};

std::optional<InstanceText> InstanceOf(std::string_view statement) {
    const size_t equals = statement.find('=');
    const std::optional<uint64_t> id =
        equals == std::string_view::npos ? std::nullopt : Reference(statement.substr(0, equals));
    if (!id) {
        return std::nullopt;
    }
    return InstanceText{*id, TrimBlanks(statement.substr(equals + 1))};
}

// A line as the work threads read it: a point that stands alone on its line, as writers put
// them, "#n=CARTESIAN_POINT('name',(x,y,z));".
struct StepLine {
    bool point = false;
    uint64_t id = 0;
    std::array<double, 3> xyz{0, 0, 0};
};

void CutStepLine(std::string_view line, StepLine& cut) {
    cut.point = false;
    size_t end = 0;
    if (!IsText(line) || !Statements::OneStatement(line, end)) {
        return;
    }
    const std::optional<InstanceText> instance = InstanceOf(TrimBlanks(line.substr(0, end)));
    if (!instance || !instance->body.starts_with("CARTESIAN_POINT")) {
        return;
    }
    if (const auto xyz = QuickPoint(instance->body)) {
        cut.point = true;
        cut.id = instance->id;
        cut.xyz = *xyz;
    }
}

class StepReader {
public:
    StepReader(const ReadRequest& request, FileContext& ctx, TextInput& in, PointProgress& progress)
        : request_(request),
          ctx_(ctx),
          in_(in),
          progress_(progress),
          statements_(request.path),
          instances_(in.Length()),
          base_(ctx.points.PointCount) {}

    // The points go into the point set as they are read, and stay where they are when the
    // model places them in that order, as writers do; the set then holds what it held and
    // the points placed before any error.
    void Read() {
        try {
            ReadStatements();
            Place();
        } catch (...) {
            ctx_.points.PointCount = base_ + placed_;
            throw;
        }
    }

private:
    // Thrown at the end of the model: whatever follows is not read.
    struct ModelEnd {};

    void ReadStatements() {
        bool first = true;
        bool inData = false;
        uint64_t consumed = 0;
        const auto statement = [&](std::string_view text, int64_t line) {
            if (first) {
                first = false;
                if (text != "ISO-10303-21") {
                    throw NotStep(line);
                }
                return;
            }
            if (!inData) {
                if (text == "DATA" || text.starts_with("DATA(") || text.starts_with("DATA (")) {
                    inData = true;
                }
                // Anything after the end is not the model's.
                if (text == "END-ISO-10303-21") {
                    throw ModelEnd{};
                }
                return;  // the header's statements name the file; none holds a point
            }
            if (text == "ENDSEC") {
                inData = false;
                return;
            }
            Take(text, line);
            progress_.Read(consumed, in_.Length());
        };
        try {
            // The work threads read the points that stand a statement a line; the lines are
            // then taken here in order, cut into statements where they are anything else.
            ReadLinesInPieces<StepLine>(
                in_, CutStepLine,
                [&](int64_t line, std::string_view text, const StepLine& cut, uint64_t after) {
                    consumed = after;
                    if (cut.point && inData && statements_.Idle()) {
                        TakePoint(cut.id, cut.xyz, line);
                        progress_.Read(consumed, in_.Length());
                        return;
                    }
                    statements_.Feed(text, line, statement);
                });
        } catch (const ModelEnd&) {
            return;
        }
        statements_.Finish(in_.LastLine());
        if (first) {
            throw NotStep(1);
        }
        throw LineError(kErrIncompleteEntity, Say(ids::kMsgStepNoEnd), in_.LastLine(),
                        request_.path);
    }

    FileError NotStep(int64_t line) const {
        return LineError(kErrUnreadableKind, Say(ids::kMsgStepNotStep), line, request_.path);
    }

    struct Set {
        std::vector<Run> members;
    };
    struct Representation {
        std::vector<uint64_t> items;
        uint64_t context = 0;
        int64_t line = 0;
        bool presentation = false;  // a drawing's: draughting, presentation or annotation
        bool drawing = false;       // a presentation, or in a two-dimensional context
    };

    void Take(std::string_view statement, int64_t line) {
        const std::optional<InstanceText> split = InstanceOf(statement);
        if (!split) {
            const std::string_view number = statement.substr(0, statement.find('='));
            const bool digits = number.size() > 1 && number[0] == '#' &&
                                number.find_first_not_of("0123456789", 1) == std::string_view::npos;
            throw LineError(kErrDamagedFile,
                            digits ? Say(ids::kMsgStepInstanceNumber, Excerpt(number))
                                   : Say(ids::kMsgStepNotInstance, Excerpt(statement)),
                            line, request_.path);
        }
        const uint64_t id = split->id;
        const std::string_view body = split->body;
        RequireUpperCaseNames(body, line);
        if (body.starts_with("CARTESIAN_POINT") ||
            (body.starts_with('(') && Arguments(body, "CARTESIAN_POINT"))) {
            TakePoint(id, PointOf(body, line), line);
            return;
        }
        Instance instance{Kind::Other, 0, line};
        if (body.starts_with("GEOMETRIC_CURVE_SET") || body.starts_with("GEOMETRIC_SET")) {
            instance.kind = Kind::Set;
            instance.index = static_cast<uint32_t>(sets_.size());
            sets_.push_back({Members(body, line)});
        } else if (const auto representation = RepresentationOf(body, line)) {
            instance.kind = Kind::Representation;
            instance.index = static_cast<uint32_t>(representations_.size());
            representations_.push_back(*representation);
        } else if (body.find("UNIT") != std::string_view::npos ||
                   body.find("CONTEXT") != std::string_view::npos || PlacesParts(body)) {
            // Contexts and units are few, and so is what places the parts of an assembly;
            // their text is kept to find a representation's unit and placements.
            instance.kind = Kind::Unit;
            instance.index = static_cast<uint32_t>(texts_.size());
            texts_.emplace_back(body);
            if (body.find("REPRESENTATION_RELATIONSHIP") != std::string_view::npos) {
                relationships_.push_back(id);
            } else if (body.starts_with("CONTEXT_DEPENDENT_SHAPE_REPRESENTATION")) {
                usages_.push_back(id);
            } else if (body.starts_with("SHAPE_DEFINITION_REPRESENTATION")) {
                definitions_.push_back(id);
            } else if (body.starts_with("MAPPED_ITEM")) {
                mapped_ = true;
            }
        }
        if (others_.size() == InstanceNumbers::kOther - 1) {
            throw LineError(kErrDamagedFile, Say(ids::kMsgStepTooManyInstances), line,
                            request_.path);
        }
        Define(id, InstanceNumbers::kOther | static_cast<uint32_t>(others_.size()), line);
        others_.push_back(instance);
    }

    void TakePoint(uint64_t id, const std::array<double, 3>& xyz, int64_t line) {
        ScanPointSet& points = ctx_.points;
        if (points.PointCount == std::numeric_limits<int32_t>::max() ||
            read_ == InstanceNumbers::kOther - 1) {
            throw LineError(kErrTooManyPoints, Say(ids::kMsgStepTooManyPoints), line,
                            request_.path);
        }
        std::copy(xyz.begin(), xyz.end(), points.ScanPoints.Row(points.AddPoint()));
        // Mostly a point a line: the lines of the points are kept as runs.
        if (pointLines_.empty() ||
            pointLines_.back().second + (read_ - pointLines_.back().first) != line) {
            pointLines_.emplace_back(read_, line);
        }
        Define(id, read_++, line);
    }

    void Define(uint64_t id, uint32_t place, int64_t line) {
        if (!instances_.Add(id, place)) {
            throw LineError(kErrDamagedFile, Say(ids::kMsgStepDefinedTwice, id), line,
                            request_.path);
        }
    }

    // A representation: (name, items, context), simple ("SHAPE_REPRESENTATION(...)", any name
    // ending so) or part of a complex instance ("(REPRESENTATION(...) SHAPE_REPRESENTATION())").
    std::optional<Representation> RepresentationOf(std::string_view body, int64_t line) const {
        const std::string_view name = TrimBlanks(body.substr(0, body.find('(')));
        // A draughting model is a drawing's representation: read to be left out, and said.
        const bool named = name.ends_with("REPRESENTATION") || name.ends_with("DRAUGHTING_MODEL");
        const auto arguments = named          ? Arguments(body, name)
                               : name.empty() ? Arguments(body, "REPRESENTATION")
                                              : std::nullopt;
        if (!arguments || arguments->size() != 3) {
            return std::nullopt;  // a shape definition's representation names one, say
        }
        const auto items = ListItems((*arguments)[1]);
        const std::optional<uint64_t> context = Reference((*arguments)[2]);
        if (!items || !context) {
            return std::nullopt;
        }
        return Representation{ReferencesOf(*items, ids::kMsgStepNotReferenceAmong,
                                           name.empty() ? "REPRESENTATION" : name, line),
                              *context, line, IsPresentation(body)};
    }

    // Calls visit(name, depth) for each entity name of `body` (a word, outside strings, that
    // arguments follow), `depth` the parentheses around it: 0 for a simple instance's, 1 for
    // the partials of a complex one. Stops at the first visit that returns true, and says so.
    template <class Visit>
    static bool EachEntityName(std::string_view body, Visit&& visit) {
        const auto word = [](char k) {
            return std::isalnum(static_cast<unsigned char>(k)) || k == '_';
        };
        int depth = 0;
        for (size_t i = 0; i < body.size();) {
            const char c = body[i];
            if (c == '\'' || c == '"') {
                const size_t close = body.find('"', i + 1);
                i = c == '\''                         ? PastString(body, i)
                    : close == std::string_view::npos ? body.size()
                                                      : close + 1;
                continue;
            }
            depth += c == '(' ? 1 : c == ')' ? -1 : 0;
            const bool starts =
                std::isalpha(static_cast<unsigned char>(c)) &&
                (i == 0 || !(word(body[i - 1]) || body[i - 1] == '.' || body[i - 1] == '#'));
            if (!starts) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < body.size() && word(body[end])) {
                ++end;
            }
            size_t after = end;
            while (after < body.size() && IsBlank(body[after])) {
                ++after;
            }
            // Only a name takes arguments; any other word is a value.
            if (after < body.size() && body[after] == '(' &&
                visit(body.substr(i, end - i), depth)) {
                return true;
            }
            i = end;
        }
        return false;
    }

    // Whether a representation is a drawing's rather than the model's shape: its entity (or one
    // partial of a complex instance) a DRAUGHTING_MODEL or a presentation or annotation.
    static bool IsPresentation(std::string_view body) {
        const int named = body.starts_with('(') ? 1 : 0;
        return EachEntityName(body, [named](std::string_view name, int depth) {
            if (depth != named) {
                return false;
            }
            if (name.find("DRAUGHTING") != std::string_view::npos ||
                name.find("ANNOTATION") != std::string_view::npos) {
                return true;
            }
            // PRESENTATION, but not the end of REPRESENTATION.
            for (size_t at = name.find("PRESENTATION"); at != std::string_view::npos;
                 at = name.find("PRESENTATION", at + 1)) {
                if (at < 2 || name.substr(at - 2, 2) != "RE") {
                    return true;
                }
            }
            return false;
        });
    }

    // The point sets that hold points among a representation's items.
    int64_t CountSets(const Representation& representation) {
        int64_t sets = 0;
        for (const uint64_t item : representation.items) {
            const Instance set = Find(item, representation.line);
            sets += set.kind == Kind::Set && CountOf(set).points > 0 ? 1 : 0;
        }
        return sets;
    }

    // The arguments of `keyword` in the text kept of `instance`; nothing for an instance whose
    // text is not kept, or that holds no such call.
    std::optional<std::vector<std::string_view>> KeptArguments(const Instance& instance,
                                                               std::string_view keyword) const {
        return instance.kind == Kind::Unit ? Arguments(texts_[instance.index], keyword)
                                           : std::nullopt;
    }

    // Marks the representations of drawings, once before placing: presentations, and those
    // whose context is two-dimensional (a drawing sheet's).
    void MarkDrawings() {
        for (Representation& representation : representations_) {
            const uint32_t place = instances_.Find(representation.context);
            // A context that is missing is refused where the units are looked up.
            const auto geometric =
                place != InstanceNumbers::kNone && (place & InstanceNumbers::kOther)
                    ? KeptArguments(others_[place & ~InstanceNumbers::kOther],
                                    "GEOMETRIC_REPRESENTATION_CONTEXT")
                    : std::nullopt;
            representation.drawing =
                representation.presentation ||
                (geometric && geometric->size() == 1 && TrimBlanks((*geometric)[0]) == "2");
        }
    }

    // The instance numbers of `items`, each "#n"; the text `notOne` says, with `whose`, whose
    // they are in a report.
    std::vector<uint64_t> ReferencesOf(const std::vector<std::string_view>& items, int32_t notOne,
                                       std::string_view whose, int64_t line) const {
        std::vector<uint64_t> references;
        references.reserve(items.size());
        for (const std::string_view item : items) {
            const std::optional<uint64_t> id = Reference(item);
            if (!id) {
                throw LineError(kErrDamagedFile, Say(notOne, Excerpt(item), whose), line,
                                request_.path);
            }
            references.push_back(*id);
        }
        return references;
    }

    // What an assembly places its parts with: their relationships and transformations, the
    // placements and directions these name, mapped items, and the products' usages.
    static bool PlacesParts(std::string_view body) {
        static constexpr std::string_view kNames[] = {
            "AXIS2_PLACEMENT_3D",
            "DIRECTION",
            "ITEM_DEFINED_TRANSFORMATION",
            "MAPPED_ITEM",
            "REPRESENTATION_MAP",
            "NEXT_ASSEMBLY_USAGE_OCCURRENCE",
            "PRODUCT_DEFINITION_SHAPE",
            "SHAPE_DEFINITION_REPRESENTATION",
            "SHAPE_REPRESENTATION_RELATIONSHIP",
            "REPRESENTATION_RELATIONSHIP",
        };
        for (const std::string_view name : kNames) {
            if (body.starts_with(name) && (body.size() == name.size() || body[name.size()] == '(' ||
                                           IsBlank(body[name.size()]))) {
                return true;
            }
        }
        return body.starts_with('(') &&
               body.find("REPRESENTATION_RELATIONSHIP") != std::string_view::npos;
    }

    // Entity names are upper case in an exchange file; one that is not would be passed over
    // as something else, and its points lost without a word.
    void RequireUpperCaseNames(std::string_view body, int64_t line) const {
        EachEntityName(body, [&](std::string_view name, int) {
            if (std::any_of(name.begin(), name.end(),
                            [](char k) { return std::islower(static_cast<unsigned char>(k)); })) {
                throw LineError(kErrDamagedFile, Say(ids::kMsgStepLowerCase, Excerpt(name)), line,
                                request_.path);
            }
            return false;
        });
    }

    std::array<double, 3> PointOf(std::string_view body, int64_t line) const {
        if (const auto quick = QuickPoint(body)) {
            return *quick;
        }
        // Simple, (name, coordinates); or a partial of a complex instance, whose name is its
        // REPRESENTATION_ITEM's: (coordinates) only.
        const auto arguments = Arguments(body, "CARTESIAN_POINT");
        const size_t held = body.starts_with('(') ? 1 : 2;
        const auto coordinates = arguments && arguments->size() == held
                                     ? ListItems((*arguments)[held - 1])
                                     : std::nullopt;
        if (!coordinates || coordinates->empty() || coordinates->size() > 3) {
            throw LineError(kErrIncompleteEntity,
                            Say(ids::kMsgStepPointWithoutCoordinates, Excerpt(body)), line,
                            request_.path);
        }
        std::array<double, 3> xyz{0, 0, 0};
        for (size_t k = 0; k < coordinates->size(); ++k) {
            xyz[k] = FieldNumber((*coordinates)[k], line, request_.path);
        }
        return xyz;
    }

    // The members of a point set: its second argument, a list of "#n", kept as runs.
    std::vector<Run> Members(std::string_view body, int64_t line) const {
        const std::string_view name = TrimBlanks(body.substr(0, body.find('(')));
        const auto arguments = Arguments(body, name);
        const auto items =
            arguments && arguments->size() > 1 ? ListItems((*arguments)[1]) : std::nullopt;
        if (!items) {
            throw LineError(kErrIncompleteEntity, Say(ids::kMsgStepWithoutMembers, name), line,
                            request_.path);
        }
        std::vector<Run> runs;
        for (const uint64_t id : ReferencesOf(*items, ids::kMsgStepNotReferenceIn, name, line)) {
            if (!runs.empty() && runs.back().count < UINT32_MAX &&
                runs.back().first + runs.back().count == id) {
                ++runs.back().count;
            } else {
                runs.push_back({id, 1});
            }
        }
        return runs;
    }

    Instance Find(uint64_t id, int64_t line) const {
        const uint32_t place = instances_.Find(id);
        if (place == InstanceNumbers::kNone) {
            throw LineError(kErrDamagedFile, Say(ids::kMsgStepUndefinedReference, id), line,
                            request_.path);
        }
        if (place & InstanceNumbers::kOther) {
            return others_[place & ~InstanceNumbers::kOther];
        }
        return {Kind::Point, place, PointLine(place)};
    }

    // The line of the point read `index`th.
    int64_t PointLine(uint32_t index) const {
        const auto run = std::upper_bound(
            pointLines_.begin(), pointLines_.end(), index,
            [](uint32_t i, const std::pair<uint32_t, int64_t>& r) { return i < r.first; });
        return std::prev(run)->second + (index - std::prev(run)->first);
    }

    // Millimetres in the length unit `id`, followed through the units it is converted from:
    // a loop, since the chain is the file's to make as long as it likes.
    double Millimetres(uint64_t id, int64_t line) const {
        double product = 1;
        std::unordered_set<uint64_t> seen;
        for (;;) {
            const Instance& unit = Find(id, line);
            if (!seen.insert(id).second) {
                throw LineError(kErrDamagedFile, Say(ids::kMsgStepCycle, id), unit.line,
                                request_.path);
            }
            if (seen.size() > kLongestUnitChain) {
                throw LineError(kErrDamagedFile, Say(ids::kMsgStepUnitChain, kLongestUnitChain),
                                unit.line, request_.path);
            }
            const std::string_view text =
                unit.kind == Kind::Unit ? std::string_view(texts_[unit.index]) : std::string_view();
            if (const auto si = Arguments(text, "SI_UNIT"); si && si->size() == 2) {
                return product * SiMillimetres(*si, unit.line);
            }
            const auto converted = Arguments(text, "CONVERSION_BASED_UNIT");
            if (!converted || converted->size() != 2) {
                throw LineError(kErrUnreadableKind, Say(ids::kMsgStepUnknownUnit, id), unit.line,
                                request_.path);
            }
            const std::optional<uint64_t> measureId = Reference((*converted)[1]);
            const std::optional<Instance> measure =
                measureId ? std::optional(Find(*measureId, unit.line)) : std::nullopt;
            const auto withUnit =
                measure ? KeptArguments(*measure, "LENGTH_MEASURE_WITH_UNIT") : std::nullopt;
            if (!withUnit || withUnit->size() != 2) {
                throw LineError(kErrIncompleteEntity, Say(ids::kMsgStepUnitWithoutMeasure),
                                unit.line, request_.path);
            }
            std::string_view value = (*withUnit)[0];
            for (const std::string_view typed : {"POSITIVE_LENGTH_MEASURE", "LENGTH_MEASURE"}) {
                if (const auto inner = Arguments(value, typed); inner && inner->size() == 1) {
                    value = (*inner)[0];
                    break;
                }
            }
            const double factor = FieldNumber(value, measure->line, request_.path);
            // A factor of 0 would put every point at the origin, a negative one mirror them.
            if (!(factor > 0) || !std::isfinite(factor) || !std::isfinite(product * factor)) {
                throw LineError(kErrNumberOutOfRange, Say(ids::kMsgStepUnitFactor, Excerpt(value)),
                                measure->line, request_.path);
            }
            const std::optional<uint64_t> base = Reference((*withUnit)[1]);
            if (!base) {
                throw LineError(kErrIncompleteEntity, Say(ids::kMsgStepUnitWithoutBase),
                                measure->line, request_.path);
            }
            product *= factor;
            id = *base;
            line = measure->line;
        }
    }

    // Millimetres in an SI length unit: SI_UNIT(prefix, name).
    double SiMillimetres(const std::vector<std::string_view>& si, int64_t line) const {
        if (si[1] != ".METRE.") {
            throw LineError(kErrUnreadableKind, Say(ids::kMsgStepNotMetre), line, request_.path);
        }
        struct Prefix {
            std::string_view name;
            double millimetres;
        };
        static constexpr Prefix kPrefixes[] = {
            {"$", 1000},     {".KILO.", 1e6}, {".HECTO.", 1e5},  {".DECA.", 1e4},  {".DECI.", 100},
            {".CENTI.", 10}, {".MILLI.", 1},  {".MICRO.", 1e-3}, {".NANO.", 1e-6},
        };
        for (const Prefix& p : kPrefixes) {
            if (si[0] == p.name) {
                return p.millimetres;
            }
        }
        throw LineError(kErrUnreadableKind, Say(ids::kMsgStepUnknownPrefix, Excerpt(si[0])), line,
                        request_.path);
    }

    // Millimetres in the length unit of the representation context `id`.
    double ContextMillimetres(uint64_t id, int64_t line) const {
        const Instance& context = Find(id, line);
        const auto units = KeptArguments(context, "GLOBAL_UNIT_ASSIGNED_CONTEXT");
        const auto list = units && units->size() == 1 ? ListItems((*units)[0]) : std::nullopt;
        for (const std::string_view item : list.value_or(std::vector<std::string_view>{})) {
            const std::optional<uint64_t> unitId = Reference(item);
            if (!unitId) {
                continue;
            }
            const Instance& unit = Find(*unitId, context.line);
            if (unit.kind == Kind::Unit &&
                texts_[unit.index].find("LENGTH_UNIT") != std::string::npos) {
                return Millimetres(*unitId, context.line);
            }
        }
        throw LineError(kErrIncompleteEntity, Say(ids::kMsgStepContextWithoutUnit, id),
                        context.line, request_.path);
    }

    // True when the model places points in the order read, each once at most (a placement's
    // origin, say, is no point of the scan): the points then stay in their table, those not
    // placed left out. Any doubt (a reference to nothing, say) leaves that to Place.
    bool PlacedAsRead() {
        uint32_t next = 0;  // the least the next placed point may be
        for (const Representation& representation : representations_) {
            if (representation.drawing) {
                continue;
            }
            for (const uint64_t item : representation.items) {
                const uint32_t place = instances_.Find(item);
                if (place == InstanceNumbers::kNone) {
                    return false;
                }
                const Instance* set = place & InstanceNumbers::kOther
                                          ? &others_[place & ~InstanceNumbers::kOther]
                                          : nullptr;
                if (!set || set->kind != Kind::Set || CountOf(*set).points == 0) {
                    continue;
                }
                for (const Run& run : sets_[set->index].members) {
                    for (uint64_t member = run.first; member - run.first < run.count; ++member) {
                        const uint32_t point = instances_.Find(member);
                        if (point == InstanceNumbers::kNone) {
                            return false;
                        }
                        if (!(point & InstanceNumbers::kOther)) {
                            if (point < next) {
                                return false;
                            }
                            next = point + 1;
                        }
                    }
                }
            }
        }
        return true;
    }

    // What placing a set costs: the points it places and the members walked to find them.
    struct SetCount {
        uint64_t points = 0;
        uint64_t members = 0;
    };

    // Counted once a set, however often the representations list it.
    const SetCount& CountOf(const Instance& set) {
        if (setCounts_.empty()) {
            setCounts_.resize(sets_.size());
            setCounted_.resize(sets_.size(), false);
        }
        SetCount& count = setCounts_[set.index];
        if (!setCounted_[set.index]) {
            setCounted_[set.index] = true;
            for (const Run& run : sets_[set.index].members) {
                count.members += run.count;
                for (uint64_t member = run.first; member - run.first < run.count; ++member) {
                    count.points += Find(member, set.line).kind == Kind::Point ? 1 : 0;
                }
            }
        }
        return count;
    }

    // A representation may list a set again and again: what that would place is counted
    // before anything is, and a file that would place more than any scan holds is refused.
    void CountPlacements() {
        uint64_t placing = 0;
        uint64_t visits = 0;
        for (const Representation& representation : representations_) {
            if (representation.drawing) {
                continue;
            }
            for (const uint64_t item : representation.items) {
                const Instance set = Find(item, representation.line);
                if (set.kind != Kind::Set) {
                    continue;
                }
                const SetCount& count = CountOf(set);
                placing += count.points;
                visits += count.points > 0 ? count.members : 0;
                if (placing > std::max<uint64_t>(read_, kMostPlacedPoints)) {
                    throw LineError(
                        kErrTooManyPoints,
                        Say(ids::kMsgStepListedAgain, std::max<uint64_t>(read_, kMostPlacedPoints)),
                        representation.line, request_.path);
                }
                if (visits > kMostSetVisits) {
                    throw LineError(kErrDamagedFile, Say(ids::kMsgStepSetVisits, kMostSetVisits),
                                    representation.line, request_.path);
                }
            }
        }
    }

    // The parts of assemblies, placed as the file places them: a representation's point sets
    // go wherever an assembly's transformed relationship (REPRESENTATION_RELATIONSHIP_WITH_
    // TRANSFORMATION with an ITEM_DEFINED_TRANSFORMATION between two AXIS2_PLACEMENT_3D) or a
    // MAPPED_ITEM puts that representation, nested assemblies composed, each representation in
    // its own length unit. Representations joined by a plain relationship share one place.
    class Placer {
    public:
        explicit Placer(StepReader& reader) : r_(reader) {}

        void Place() {
            const size_t n = r_.representations_.size();
            group_.resize(n);
            for (uint32_t i = 0; i < n; ++i) {
                group_[i] = i;
            }
            Relate();
            CountAll();
            Put();
        }

    private:
        struct Edge {
            uint32_t parent;  // group
            Affine map;       // the child's millimetres into the parent's
        };

        uint32_t Group(uint32_t rep) {
            while (group_[rep] != rep) {
                group_[rep] = group_[group_[rep]];
                rep = group_[rep];
            }
            return rep;
        }

        // The text of instance `id`, which must be a kept one of `kind` ("AXIS2_PLACEMENT_3D").
        std::string_view Text(uint64_t id, std::string_view kind, int64_t line) const {
            const Instance instance = r_.Find(id, line);
            if (instance.kind != Kind::Unit) {
                throw LineError(kErrIncompleteEntity, Say(ids::kMsgStepIsNo, id, kind), line,
                                r_.request_.path);
            }
            return r_.texts_[instance.index];
        }

        std::vector<std::string_view> Args(std::string_view text, std::string_view keyword,
                                           size_t count, int64_t line) const {
            const auto arguments = Arguments(text, keyword);
            if (!arguments || arguments->size() != count) {
                throw LineError(kErrIncompleteEntity,
                                Say(ids::kMsgStepWithoutAttributes, keyword, count, Excerpt(text)),
                                line, r_.request_.path);
            }
            return *arguments;
        }

        // The `count` attributes of instance `id`, which must be a kept `keyword`.
        std::vector<std::string_view> KeptArgs(uint64_t id, std::string_view keyword, size_t count,
                                               int64_t line) const {
            return Args(Text(id, keyword, line), keyword, count, line);
        }

        uint64_t Ref(std::string_view text, int64_t line) const {
            const std::optional<uint64_t> id = Reference(text);
            if (!id) {
                throw LineError(kErrDamagedFile, Say(ids::kMsgStepNotReference, Excerpt(text)),
                                line, r_.request_.path);
            }
            return *id;
        }

        uint32_t RepresentationIndex(uint64_t id, int64_t line) const {
            const Instance instance = r_.Find(id, line);
            if (instance.kind != Kind::Representation) {
                throw LineError(kErrIncompleteEntity, Say(ids::kMsgStepIsNoRepresentation, id),
                                line, r_.request_.path);
            }
            return instance.index;
        }

        double Millimetres(uint32_t rep) {
            if (millimetres_.empty()) {
                millimetres_.assign(r_.representations_.size(), 0);
            }
            if (millimetres_[rep] == 0) {
                const Representation& representation = r_.representations_[rep];
                millimetres_[rep] =
                    r_.ContextMillimetres(representation.context, representation.line);
            }
            return millimetres_[rep];
        }

        std::array<double, 3> Direction(std::string_view text, std::array<double, 3> otherwise,
                                        int64_t line) const {
            if (TrimBlanks(text) == "$") {
                return otherwise;
            }
            const uint64_t id = Ref(text, line);
            const std::string_view body = Text(id, "DIRECTION", line);
            const auto values = ListItems(Args(body, "DIRECTION", 2, line)[1]);
            if (!values || values->size() != 3) {
                throw LineError(kErrIncompleteEntity, Say(ids::kMsgStepDirectionRatios),
                                r_.Find(id, line).line, r_.request_.path);
            }
            std::array<double, 3> d{};
            for (size_t k = 0; k < 3; ++k) {
                d[k] = FieldNumber((*values)[k], r_.Find(id, line).line, r_.request_.path);
            }
            return d;
        }

        // The frame of an AXIS2_PLACEMENT_3D in a representation of `mm` millimetres a unit:
        // its axes as columns, its location as the translation, in millimetres.
        Affine Frame(uint64_t id, double mm, int64_t line) const {
            const std::string_view body = Text(id, "AXIS2_PLACEMENT_3D", line);
            const int64_t at = r_.Find(id, line).line;
            const auto args = Args(body, "AXIS2_PLACEMENT_3D", 4, at);
            const Instance location = r_.Find(Ref(args[1], at), at);
            if (location.kind != Kind::Point) {
                throw LineError(kErrIncompleteEntity, Say(ids::kMsgStepPlacementLocation), at,
                                r_.request_.path);
            }
            std::array<double, 3> z = Direction(args[2], {0, 0, 1}, at);
            std::array<double, 3> x = Direction(args[3], {1, 0, 0}, at);
            const auto length = [](const std::array<double, 3>& v) {
                return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            };
            const double lz = length(z);
            if (!(lz > 0) || !std::isfinite(lz)) {
                throw LineError(kErrDamagedFile, Say(ids::kMsgStepPlacementAxis), at,
                                r_.request_.path);
            }
            for (double& v : z) {
                v /= lz;
            }
            const double along = x[0] * z[0] + x[1] * z[1] + x[2] * z[2];
            for (size_t k = 0; k < 3; ++k) {
                x[k] -= along * z[k];
            }
            const double lx = length(x);
            if (!(lx > 1e-12) || !std::isfinite(lx)) {
                throw LineError(kErrDamagedFile, Say(ids::kMsgStepPlacementReference), at,
                                r_.request_.path);
            }
            for (double& v : x) {
                v /= lx;
            }
            const std::array<double, 3> y{z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2],
                                          z[0] * x[1] - z[1] * x[0]};
            const double* p = r_.PointXyz(location.index);
            Affine frame;
            for (int k = 0; k < 3; ++k) {
                frame.m[k][0] = x[static_cast<size_t>(k)];
                frame.m[k][1] = y[static_cast<size_t>(k)];
                frame.m[k][2] = z[static_cast<size_t>(k)];
                frame.m[k][3] = p[k] * mm;
            }
            return frame;
        }

        static Affine Inverse(const Affine& frame) {
            Affine inverse;
            for (int i = 0; i < 3; ++i) {
                double t = 0;
                for (int k = 0; k < 3; ++k) {
                    inverse.m[i][k] = frame.m[k][i];
                    t -= frame.m[k][i] * frame.m[k][3];
                }
                inverse.m[i][3] = t;
            }
            return inverse;
        }

        // The child's coordinates into the parent's: the parent's placement after the inverse
        // of the child's.
        Affine Between(uint64_t parentPlacement, uint32_t parent, uint64_t childPlacement,
                       uint32_t child, int64_t line) {
            return Frame(parentPlacement, Millimetres(parent), line)
                .After(Inverse(Frame(childPlacement, Millimetres(child), line)));
        }

        // What a PRODUCT_DEFINITION_SHAPE `id` gives the shape of (a product's definition, or
        // an assembly's usage of one); nothing where the file says otherwise.
        std::optional<uint64_t> ShapeOf(uint64_t id, int64_t line) const {
            const auto shape = r_.KeptArguments(r_.Find(id, line), "PRODUCT_DEFINITION_SHAPE");
            return shape && shape->size() == 3 ? Reference((*shape)[2]) : std::nullopt;
        }

        // The representation that a product definition's shape is given by, by definition.
        std::unordered_map<uint64_t, uint32_t> ShapesOfDefinitions() const {
            std::unordered_map<uint64_t, uint32_t> shapes;
            for (const uint64_t id : r_.definitions_) {
                const int64_t at = r_.Find(id, 0).line;
                const auto sdr = KeptArgs(id, "SHAPE_DEFINITION_REPRESENTATION", 2, at);
                const std::optional<uint64_t> pds = Reference(sdr[0]);
                const std::optional<uint64_t> rep = Reference(sdr[1]);
                if (!pds || !rep || r_.Find(*rep, at).kind != Kind::Representation) {
                    continue;
                }
                if (const std::optional<uint64_t> pd = ShapeOf(*pds, at)) {
                    shapes.emplace(*pd, r_.Find(*rep, at).index);
                }
            }
            return shapes;
        }

        // For each transformed relationship that an assembly usage names: its child, as the
        // usage says (some writers reverse the two representations).
        std::unordered_map<uint64_t, uint32_t> ChildrenOfUsages() {
            std::unordered_map<uint64_t, uint32_t> children;
            if (r_.usages_.empty()) {
                return children;
            }
            const auto shapes = ShapesOfDefinitions();
            for (const uint64_t id : r_.usages_) {
                const int64_t at = r_.Find(id, 0).line;
                const auto cdsr = KeptArgs(id, "CONTEXT_DEPENDENT_SHAPE_REPRESENTATION", 2, at);
                const std::optional<uint64_t> relationship = Reference(cdsr[0]);
                const std::optional<uint64_t> pds = Reference(cdsr[1]);
                const std::optional<uint64_t> nauo = pds ? ShapeOf(*pds, at) : std::nullopt;
                if (!relationship || !nauo) {
                    continue;
                }
                const auto uses =
                    r_.KeptArguments(r_.Find(*nauo, at), "NEXT_ASSEMBLY_USAGE_OCCURRENCE");
                const std::optional<uint64_t> related =
                    uses && uses->size() == 6 ? Reference((*uses)[4]) : std::nullopt;
                if (const auto child = related ? shapes.find(*related) : shapes.end();
                    child != shapes.end()) {
                    children.emplace(*relationship, child->second);
                }
            }
            return children;
        }

        void Relate() {
            const auto children = ChildrenOfUsages();
            std::vector<std::pair<uint64_t, int64_t>> transformed;
            for (const uint64_t id : r_.relationships_) {
                const int64_t at = r_.Find(id, 0).line;
                const std::string_view body = Text(id, "REPRESENTATION_RELATIONSHIP", at);
                if (Arguments(body, "REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION")) {
                    transformed.emplace_back(id, at);
                    continue;
                }
                // The same place: a part's representation and that of its geometry, say.
                const bool shape = body.starts_with("SHAPE_REPRESENTATION_RELATIONSHIP");
                const auto args = Args(
                    body,
                    shape ? "SHAPE_REPRESENTATION_RELATIONSHIP" : "REPRESENTATION_RELATIONSHIP", 4,
                    at);
                const uint32_t a = Group(RepresentationIndex(Ref(args[2], at), at));
                const uint32_t b = Group(RepresentationIndex(Ref(args[3], at), at));
                group_[a] = b;
            }
            for (const auto& [id, at] : transformed) {
                const std::string_view body = r_.texts_[r_.Find(id, at).index];
                const auto args = Args(body, "REPRESENTATION_RELATIONSHIP", 4, at);
                uint32_t one = RepresentationIndex(Ref(args[2], at), at);
                uint32_t two = RepresentationIndex(Ref(args[3], at), at);
                const uint64_t how = Ref(
                    Args(body, "REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION", 1, at)[0], at);
                const std::string_view transformation =
                    Text(how, "ITEM_DEFINED_TRANSFORMATION", at);
                if (!transformation.starts_with("ITEM_DEFINED_TRANSFORMATION")) {
                    throw LineError(
                        kErrUnreadableKind,
                        Say(ids::kMsgStepUnknownTransformation, Excerpt(transformation)),
                        r_.Find(how, at).line, r_.request_.path);
                }
                const auto items =
                    Args(transformation, "ITEM_DEFINED_TRANSFORMATION", 4, r_.Find(how, at).line);
                uint64_t itemOne = Ref(items[2], at);
                uint64_t itemTwo = Ref(items[3], at);
                // The first representation is the component's, the second the assembly's, unless
                // the usage says otherwise.
                if (const auto child = children.find(id); child != children.end() &&
                                                          Group(child->second) == Group(two) &&
                                                          Group(child->second) != Group(one)) {
                    std::swap(one, two);
                    std::swap(itemOne, itemTwo);
                }
                incoming_[Group(one)].push_back({two, Between(itemTwo, two, itemOne, one, at)});
            }
            for (uint32_t rep = 0; rep < r_.representations_.size(); ++rep) {
                const Representation& representation = r_.representations_[rep];
                for (const uint64_t item : representation.items) {
                    const Instance instance = r_.Find(item, representation.line);
                    if (instance.kind != Kind::Unit ||
                        !r_.texts_[instance.index].starts_with("MAPPED_ITEM")) {
                        continue;
                    }
                    const auto mapped =
                        Args(r_.texts_[instance.index], "MAPPED_ITEM", 3, instance.line);
                    const uint64_t mapId = Ref(mapped[1], instance.line);
                    const auto map = KeptArgs(mapId, "REPRESENTATION_MAP", 2, instance.line);
                    const uint32_t child =
                        RepresentationIndex(Ref(map[1], instance.line), instance.line);
                    incoming_[Group(child)].push_back(
                        {rep, Between(Ref(mapped[2], instance.line), rep,
                                      Ref(map[0], instance.line), child, instance.line)});
                }
            }
            // Edges by group, now that the groups are final.
            std::unordered_map<uint32_t, std::vector<Edge>> byGroup;
            for (auto& [child, edges] : incoming_) {
                for (Edge& edge : edges) {
                    edge.parent = Group(edge.parent);
                    byGroup[Group(child)].push_back(edge);
                }
            }
            incoming_ = std::move(byGroup);
        }

        // How many times group `g` is placed, counted before anything is: nesting multiplies.
        uint64_t Count(uint32_t g, int depth, int64_t line) {
            if (depth > kDeepestAssembly) {
                throw LineError(kErrDamagedFile,
                                Say(ids::kMsgStepNestedAssemblies, kDeepestAssembly), line,
                                r_.request_.path);
            }
            if (const auto known = counts_.find(g); known != counts_.end()) {
                return known->second;
            }
            const auto edges = incoming_.find(g);
            uint64_t n = 1;
            if (edges != incoming_.end()) {
                n = 0;
                for (const Edge& edge : edges->second) {
                    n = std::min(n + Count(edge.parent, depth + 1, line), kMostInstances + 1);
                }
            }
            counts_[g] = n;
            return n;
        }

        void CountAll() {
            points_.assign(r_.representations_.size(), 0);
            uint64_t placing = 0;
            uint64_t instances = 0;  // the placements kept while placing
            for (uint32_t rep = 0; rep < r_.representations_.size(); ++rep) {
                const Representation& representation = r_.representations_[rep];
                if (representation.drawing) {
                    continue;
                }
                uint64_t& points = points_[rep];
                for (const uint64_t item : representation.items) {
                    const Instance set = r_.Find(item, representation.line);
                    points += set.kind == Kind::Set ? r_.CountOf(set).points : 0;
                }
                if (points == 0) {
                    continue;
                }
                const uint64_t times = Count(Group(rep), 1, representation.line);
                instances += times;
                if (times > kMostInstances || instances > kMostInstances) {
                    throw LineError(kErrTooManyPoints,
                                    Say(ids::kMsgStepPartPlacedTooOften, kMostInstances),
                                    representation.line, r_.request_.path);
                }
                placing += points * times;
                if (placing > std::max<uint64_t>(r_.read_, kMostPlacedPoints)) {
                    throw LineError(kErrTooManyPoints,
                                    Say(ids::kMsgStepAssembliesTooManyPoints,
                                        std::max<uint64_t>(r_.read_, kMostPlacedPoints)),
                                    representation.line, r_.request_.path);
                }
            }
        }

        // Every place of group `g`, in millimetres of the root's; counted beforehand.
        const std::vector<Affine>& Placements(uint32_t g) {
            if (const auto known = placements_.find(g); known != placements_.end()) {
                return known->second;
            }
            std::vector<Affine> all;
            const auto edges = incoming_.find(g);
            if (edges == incoming_.end()) {
                all.emplace_back();
            } else {
                for (const Edge& edge : edges->second) {
                    for (const Affine& outer : Placements(edge.parent)) {
                        all.push_back(outer.After(edge.map));
                    }
                }
            }
            return placements_[g] = std::move(all);
        }

        void Put() {
            ScanPointSet& points = r_.ctx_.points;
            std::vector<double>& read = r_.PointsAside();
            const double wanted = r_.request_.inchesWanted ? 25.4 : 1.0;
            int64_t drawingSets = 0;
            for (uint32_t rep = 0; rep < r_.representations_.size(); ++rep) {
                const Representation& representation = r_.representations_[rep];
                if (representation.drawing) {
                    drawingSets += r_.CountSets(representation);
                    continue;
                }
                if (points_[rep] == 0) {
                    continue;  // counted in CountAll
                }
                const double mm = Millimetres(rep);
                if (r_.request_.fileMillimetres && !stated_) {
                    *r_.request_.fileMillimetres = mm;
                    stated_ = true;
                }
                for (const Affine& place : Placements(Group(rep))) {
                    for (const uint64_t item : representation.items) {
                        const Instance set = r_.Find(item, representation.line);
                        if (set.kind != Kind::Set) {
                            continue;
                        }
                        for (const Run& run : r_.sets_[set.index].members) {
                            for (uint64_t member = run.first; member - run.first < run.count;
                                 ++member) {
                                const Instance point = r_.Find(member, set.line);
                                if (point.kind != Kind::Point) {
                                    continue;
                                }
                                const double* from = read.data() + size_t{point.index} * 3;
                                const double inMm[3] = {from[0] * mm, from[1] * mm, from[2] * mm};
                                double xyz[3];
                                place.Apply(inMm, xyz);
                                double* row = points.ScanPoints.Row(points.AddPoint());
                                for (int k = 0; k < 3; ++k) {
                                    row[k] = wanted == 1 ? xyz[k] : xyz[k] / wanted;
                                    if (!std::isfinite(row[k])) {
                                        throw LineError(kErrNumberOutOfRange,
                                                        Say(ids::kMsgStepOutOfRangeInUnits),
                                                        point.line, r_.request_.path);
                                    }
                                }
                                if ((++r_.placed_ & 4095) == 0) {
                                    r_.progress_.Step(100);
                                }
                            }
                        }
                    }
                }
            }
            points.PointCount = r_.base_ + r_.placed_;
            r_.RequirePlaced(drawingSets);
        }

        StepReader& r_;
        std::vector<uint32_t> group_;  // union-find over representations
        std::vector<double> millimetres_;
        std::vector<uint64_t> points_;  // by representation: the points its sets place once
        std::unordered_map<uint32_t, std::vector<Edge>> incoming_;  // by child
        std::unordered_map<uint32_t, uint64_t> counts_;
        std::unordered_map<uint32_t, std::vector<Affine>> placements_;
        bool stated_ = false;
    };

    Placer Assembly() { return Placer(*this); }

    // The coordinates of the point read `index`th, once PointsAside has copied them.
    const double* PointXyz(uint32_t index) { return PointsAside().data() + size_t{index} * 3; }

    // The points read, copied aside so that they can be placed in any order and many times;
    // the set then holds what it held before the read.
    std::vector<double>& PointsAside() {
        if (!aside_) {
            ScanPointSet& points = ctx_.points;
            aside_.emplace();
            aside_->reserve(size_t{read_} * 3);
            for (int32_t p = base_ + 1; p <= base_ + static_cast<int32_t>(read_); ++p) {
                aside_->insert(aside_->end(), points.ScanPoints.Row(p),
                               points.ScanPoints.Row(p) + 3);
            }
            points.PointCount = base_;
        }
        return *aside_;
    }

    // Refuses a read that placed no point, saying why.
    void RequirePlaced(int64_t drawingSets) const {
        const ScanPointSet& points = ctx_.points;
        if (points.PointCount == 0 && drawingSets > 0) {
            throw ErrorOf(kErrNoPoint, Say(drawingSets == 1 ? ids::kMsgStepOnlyDrawingSet
                                                            : ids::kMsgStepOnlyDrawingSets,
                                           request_.path, drawingSets));
        }
        if (points.PointCount == 0 && !instances_.Empty()) {
            throw ErrorOf(kErrNoPoint, Say(ids::kMsgStepNoPointSet, request_.path));
        }
    }

    // Every point of every set that a representation holds, in the file's order.
    void Place() {
        MarkDrawings();
        if (!relationships_.empty() || mapped_) {
            Assembly().Place();
            return;
        }
        ScanPointSet& points = ctx_.points;
        CountPlacements();
        const bool asRead = PlacedAsRead();
        // Otherwise the points read are copied aside and placed one by one.
        std::vector<double> read;
        if (!asRead) {
            read.reserve(size_t{read_} * 3);
            for (int32_t p = base_ + 1; p <= base_ + static_cast<int32_t>(read_); ++p) {
                read.insert(read.end(), points.ScanPoints.Row(p), points.ScanPoints.Row(p) + 3);
            }
            points.PointCount = base_;
        }
        const double wanted = request_.inchesWanted ? 25.4 : 1.0;
        int64_t drawingSets = 0;  // point sets left out: a drawing's, not the model's
        for (const Representation& representation : representations_) {
            if (representation.drawing) {
                drawingSets += CountSets(representation);
                continue;
            }
            std::optional<double> factor;
            for (const uint64_t item : representation.items) {
                const Instance set = Find(item, representation.line);
                if (set.kind != Kind::Set || CountOf(set).points == 0) {
                    continue;
                }
                if (!factor) {
                    const double millimetres =
                        ContextMillimetres(representation.context, representation.line);
                    factor = millimetres / wanted;
                    if (request_.fileMillimetres) {
                        *request_.fileMillimetres = millimetres;
                    }
                }
                for (const Run& run : sets_[set.index].members) {
                    for (uint64_t member = run.first; member - run.first < run.count; ++member) {
                        const Instance point = Find(member, set.line);
                        if (point.kind != Kind::Point) {
                            continue;  // a curve of a curve set
                        }
                        if (base_ + placed_ == std::numeric_limits<int32_t>::max()) {
                            throw LineError(kErrTooManyPoints, Say(ids::kMsgStepTooManyPoints),
                                            point.line, request_.path);
                        }
                        // As read, a point moves down over those left out before it.
                        double* row = asRead ? points.ScanPoints.Row(base_ + 1 + placed_)
                                             : points.ScanPoints.Row(points.AddPoint());
                        const double* from =
                            asRead ? points.ScanPoints.Row(base_ + 1 +
                                                           static_cast<int32_t>(point.index))
                                   : read.data() + size_t{point.index} * 3;
                        double xyz[3];
                        for (int k = 0; k < 3; ++k) {
                            xyz[k] = *factor == 1 ? from[k] : from[k] * *factor;
                            if (!std::isfinite(xyz[k])) {
                                throw LineError(kErrNumberOutOfRange,
                                                Say(ids::kMsgStepOutOfRangeInUnits), point.line,
                                                request_.path);
                            }
                        }
                        std::copy_n(xyz, 3, row);
                        // The loop is served now and then: a window closed or a host gone
                        // stops the read here too.
                        if ((++placed_ & 4095) == 0) {
                            progress_.Step(100);
                        }
                    }
                }
            }
        }
        points.PointCount = base_ + placed_;
        RequirePlaced(drawingSets);
    }

    const ReadRequest& request_;
    FileContext& ctx_;
    TextInput& in_;
    PointProgress& progress_;
    Statements statements_;
    InstanceNumbers instances_;
    const int32_t base_;  // the points the set held before
    uint32_t read_ = 0;   // the points read
    int32_t placed_ = 0;  // those placed
    // Each run: the index of a point read and its line; those after it on the lines after.
    std::vector<std::pair<uint32_t, int64_t>> pointLines_;
    std::vector<Instance> others_;
    std::vector<Set> sets_;
    std::vector<Representation> representations_;
    std::vector<std::string> texts_;
    std::vector<uint64_t> relationships_;  // REPRESENTATION_RELATIONSHIPs, plain or transformed
    std::vector<uint64_t> usages_;         // CONTEXT_DEPENDENT_SHAPE_REPRESENTATIONs
    std::vector<uint64_t> definitions_;    // SHAPE_DEFINITION_REPRESENTATIONs
    bool mapped_ = false;                  // the file holds MAPPED_ITEMs
    std::optional<std::vector<double>> aside_;  // the points read, for placing in any order
    std::vector<SetCount> setCounts_;           // by set, once counted
    std::vector<bool> setCounted_;
};

}  // namespace

int16_t ReadSTEP(const ReadRequest& request, FileContext ctx) {
    return RunReader(kStepFormat, request, ctx, [&](TextInput& in, PointProgress& progress) {
        StepReader(request, ctx, in, progress).Read();
    });
}

}  // namespace tervane
