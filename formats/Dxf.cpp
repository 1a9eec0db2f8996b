#include "Dxf.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <unordered_map>
#include <vector>

#include "Affine.h"
#include "FileRun.h"
#include "NumberText.h"

namespace tervane {

namespace {

// The block reference of an INSERT (and of a MINSERT, its grid of rows and columns).
struct Insert {
    std::string block;
    int64_t line = 0;
    double at[3] = {0, 0, 0};  // in the insert's object coordinate system
    double scale[3] = {1, 1, 1};
    double rotation = 0;  // degrees, about the object coordinate system's Z
    double extrusion[3] = {0, 0, 1};
    int columns = 1, rows = 1;
    double columnSpacing = 0, rowSpacing = 0;
};

// What a block holds of interest: its base point, its points and its own block references, in
// drawing order.
struct Block {
    double base[3] = {0, 0, 0};
    std::vector<double> points;  // x, y, z of each
    std::vector<Insert> inserts;
    std::vector<int> order;  // >= 0: a point; < 0: insert -order - 1
};

std::string BlockKey(std::string_view name) {
    std::string key(TrimBlanks(name));
    for (char& c : key) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return key;
}

// The arbitrary axis algorithm of DXF: the X and Y axes of the object coordinate system whose
// Z axis is `normal`, in world coordinates.
void ObjectAxes(const double normal[3], double ax[3], double ay[3], double az[3]) {
    const double length =
        std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    for (int k = 0; k < 3; ++k) {
        az[k] = length > 0 ? normal[k] / length : (k == 2 ? 1 : 0);
    }
    auto cross = [](const double u[3], const double v[3], double w[3]) {
        w[0] = u[1] * v[2] - u[2] * v[1];
        w[1] = u[2] * v[0] - u[0] * v[2];
        w[2] = u[0] * v[1] - u[1] * v[0];
    };
    auto normalise = [](double v[3]) {
        const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int k = 0; k < 3; ++k) {
            v[k] /= l;
        }
    };
    static const double worldY[3] = {0, 1, 0};
    static const double worldZ[3] = {0, 0, 1};
    const bool nearZ = std::fabs(az[0]) < 1.0 / 64 && std::fabs(az[1]) < 1.0 / 64;
    cross(nearZ ? worldY : worldZ, az, ax);
    normalise(ax);
    cross(az, ax, ay);
    normalise(ay);
}

// Where an insert puts its block's coordinates for one cell of its grid: scaled about the
// block's base point, rotated, moved to the insertion point (the grid offset rotated with it,
// not scaled), all in the insert's object coordinate system, then into world coordinates.
Affine InsertMap(const Insert& insert, const double base[3], double column, double row) {
    const double angle = insert.rotation * std::numbers::pi / 180;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double ox = column * insert.columnSpacing;
    const double oy = row * insert.rowSpacing;
    // In the object coordinate system: R * S * (p - base) + at + R * offset.
    Affine local;
    const double rs[3][3] = {{c * insert.scale[0], -s * insert.scale[1], 0},
                             {s * insert.scale[0], c * insert.scale[1], 0},
                             {0, 0, insert.scale[2]}};
    const double offset[3] = {c * ox - s * oy, s * ox + c * oy, 0};
    for (int r = 0; r < 3; ++r) {
        double t = insert.at[r] + offset[r];
        for (int k = 0; k < 3; ++k) {
            local.m[r][k] = rs[r][k];
            t -= rs[r][k] * base[k];
        }
        local.m[r][3] = t;
    }
    double ax[3], ay[3], az[3];
    ObjectAxes(insert.extrusion, ax, ay, az);
    Affine world;
    for (int r = 0; r < 3; ++r) {
        world.m[r][0] = ax[r];
        world.m[r][1] = ay[r];
        world.m[r][2] = az[r];
        world.m[r][3] = 0;
    }
    return world.After(local);
}

// Deeper than this, a block is taken to insert itself.
constexpr int kMaxNesting = 32;
// More points than a point set can hold come from a grid or a nesting that multiplies
// without end, not from a drawing.
constexpr double kMaxInsertedPoints = 50'000'000;

// The cells of an insert's grid that are placed: a grid of zero spacing puts its cells on each
// other, and each place counts once, as CAD programs explode it.
int GridColumns(const Insert& insert) {
    return insert.columnSpacing == 0 ? 1 : std::max(insert.columns, 1);
}
int GridRows(const Insert& insert) {
    return insert.rowSpacing == 0 ? 1 : std::max(insert.rows, 1);
}

// A MINSERT's count of columns or rows, a 16-bit integer in DXF; beyond that it is damage,
// and no integer conversion of 1e300 means anything.
int GridCount(double value, std::string_view text, int64_t line, const std::string& path) {
    if (!(value >= -32768 && value <= 32767)) {
        throw LineError(kErrNumberOutOfRange,
                        Say(ids::kMsgDxfMinsertCount, Excerpt(TrimBlanks(text))), line, path);
    }
    return static_cast<int>(value);
}

// Millimetres in the unit of a $INSUNITS code; 0 for 0 (unitless), -1 for a code the table
// does not have (or no whole number). The US survey units are defined by 1 m = 39.37 in.
double InsertUnitMillimetres(double value) {
    if (value != std::trunc(value) || !(std::fabs(value) < 1000)) {
        return -1;
    }
    const int code = static_cast<int>(value);
    static constexpr double kMillimetres[] = {
        0,                      // unitless
        25.4,                   // inches
        304.8,                  // feet
        1609344,                // miles
        1,                      // millimetres
        10,                     // centimetres
        1000,                   // metres
        1e6,                    // kilometres
        25.4e-6,                // microinches
        0.0254,                 // mils
        914.4,                  // yards
        1e-7,                   // angstroms
        1e-6,                   // nanometres
        1e-3,                   // microns
        100,                    // decimetres
        1e4,                    // decametres
        1e5,                    // hectometres
        1e12,                   // gigametres
        1.495978707e14,         // astronomical units
        9.4607304725808e18,     // light years
        3.0856775814913673e19,  // parsecs
        1200000.0 / 3937,       // US survey feet
        100000.0 / 3937,        // US survey inches
        3600000.0 / 3937,       // US survey yards
        6336000000.0 / 3937,    // US survey miles
    };
    return code >= 0 && code < static_cast<int>(std::size(kMillimetres)) ? kMillimetres[code] : -1;
}

// One group code and its value, the two lines every piece of a DXF file is made of.
struct GroupPair {
    int code = 0;
    std::string_view value;  // valid until the next pair is read
    int64_t line = 0;        // the code's line; the value stands on the next
};

// Reads a text DXF file as group code and value pairs, refusing what is none.
class GroupPairs {
public:
    GroupPairs(TextInput& in, const std::string& path) : in_(in), path_(path) {}

    // The next pair; false at the end of the file (blank lines after the last pair included).
    bool Next(GroupPair& pair) {
        std::string_view text;
        if (!in_.NextLine(text)) {
            return false;
        }
        pair.line = in_.Line() - 1;
        const std::string_view codeText = TrimBlanks(text);
        if (pair.line == 1 && text.starts_with("AutoCAD Binary DXF")) {
            throw LineError(kErrUnreadableKind, Say(ids::kMsgDxfBinary), 1, path_);
        }
        const auto res =
            std::from_chars(codeText.data(), codeText.data() + codeText.size(), pair.code);
        if (codeText.empty() || res.ec != std::errc() ||
            res.ptr != codeText.data() + codeText.size()) {
            if (codeText.empty() && in_.AtEnd()) {
                return false;
            }
            throw LineError(kErrNotANumber, Say(ids::kMsgDxfNotAGroupCode, Excerpt(text)),
                            pair.line, path_);
        }
        if (!in_.NextLine(pair.value)) {
            throw LineError(kErrEndInsidePoint, Say(ids::kMsgDxfNoValue), pair.line, path_);
        }
        return true;
    }

private:
    TextInput& in_;
    const std::string& path_;
};

}  // namespace

namespace {

// Reads a DXF drawing's points: those of model space as they come, and those of blocks where
// each reference to them places them.
class DxfReader {
public:
    DxfReader(const ReadRequest& request, FileContext& ctx, TextInput& in, PointProgress& progress)
        : request_(request),
          points_(ctx.points),
          in_(in),
          progress_(progress),
          first_(ctx.points.PointCount),
          // The request's units until the header states the drawing's own.
          factor_(UnitsFactor(request.inchesWanted, request.fileInches)) {}

    void Read() {
        GroupPairs pairs(in_, request_.path);
        GroupPair pair;
        while (pairs.Next(pair)) {
            if (pair.code == 0) {
                if (!TakeEntityStart(pair)) {
                    break;  // EOF
                }
                progress_.Read(in_);
                continue;
            }
            if (sectionNameNext_) {
                sectionNameNext_ = false;
                if (pair.code == 2) {
                    TakeSectionName(pair.value);
                    continue;
                }
            }
            if (section_ == Section::Header) {
                TakeHeaderValue(pair);
            } else if (entity_.kind != Kind::None) {
                TakeEntityValue(pair);
            }
        }
        if (entity_.kind == Kind::Point) {
            // No pair of code 0 closed the last entity: the file was cut short.
            throw EndInsidePointError(points_.PointCount + 1, in_.LastLine(), request_.path);
        }
        Close();
        for (const Insert& insert : later_) {
            Expand(insert, Affine{}, 1);
        }
        if (points_.PointCount == first_ && in_.Length() > 0) {
            throw ErrorOf(kErrNoPoint, Say(ids::kMsgDxfNoPoint, request_.path));
        }
    }

private:
    enum class Section { None, Header, Entities, Blocks, Other };
    // The entity being read: from its pair of code 0 to the next one.
    enum class Kind { None, Point, Insert, Block };
    struct Entity {
        Kind kind = Kind::None;
        int64_t line = 0;
        double xyz[3] = {0, 0, 0};  // a missing Z is 0, as DXF defaults it
        bool seen[3] = {false, false, false};
        bool paperSpace = false;
        Insert insert;
        std::string name;
    };
    // How many points a block places, counted before any is placed: grids and nesting
    // multiply, and a damaged file must neither fill the memory nor walk an empty tree of
    // references for ever before it is refused. Each block counted keeps its live order too:
    // its points and the inserts that place any, so that a grid of a block of empty inserts
    // does not walk them in every cell.
    struct Counted {
        double points = 0;
        std::vector<int> order;
    };

    void AddPoint(const double xyz[3], int64_t line) {
        const int32_t p = points_.AddPoint();
        double* row = points_.ScanPoints.Row(p);
        for (int k = 0; k < 3; ++k) {
            row[k] = xyz[k] * factor_;
            if (!std::isfinite(row[k])) {
                throw LineError(kErrNumberOutOfRange, Say(ids::kMsgDxfPointOutOfRange), line,
                                request_.path);
            }
        }
    }

    const Block& BlockOf(const Insert& insert, int depth) const {
        const auto found = blocks_.find(BlockKey(insert.block));
        if (found == blocks_.end()) {
            throw LineError(kErrIncompleteEntity,
                            Say(ids::kMsgDxfUndefinedBlock, Excerpt(insert.block)), insert.line,
                            request_.path);
        }
        if (depth > kMaxNesting) {
            throw LineError(kErrDamagedFile,
                            Say(ids::kMsgDxfNestedBlocks, kMaxNesting, Excerpt(insert.block)),
                            insert.line, request_.path);
        }
        return found->second;
    }

    const Counted& Count(const Block& block, int depth) {
        if (const auto known = counted_.find(&block); known != counted_.end()) {
            return known->second;
        }
        Counted c;
        c.points = static_cast<double>(block.points.size() / 3);
        for (const int item : block.order) {
            if (item >= 0) {
                c.order.push_back(item);
                continue;
            }
            const Insert& nested = block.inserts[static_cast<size_t>(-item - 1)];
            const double n = Count(BlockOf(nested, depth + 1), depth + 1).points;
            if (n > 0) {
                c.order.push_back(item);
                c.points = std::min(c.points + n * GridColumns(nested) * GridRows(nested),
                                    kMaxInsertedPoints + 1);
            }
        }
        return counted_.insert_or_assign(&block, std::move(c)).first->second;
    }

    // The points an insert places, in drawing order; nested inserts composed.
    void Expand(const Insert& insert, const Affine& outer, int depth) {
        const Block& block = BlockOf(insert, depth);
        const Counted& live = Count(block, depth);
        const double n = live.points;
        if (depth == 1) {
            inserted_ += n * GridColumns(insert) * GridRows(insert);
            if (inserted_ > kMaxInsertedPoints) {
                throw LineError(
                    kErrTooManyPoints,
                    Say(ids::kMsgDxfTooManyInserted, static_cast<int64_t>(kMaxInsertedPoints)),
                    insert.line, request_.path);
            }
        }
        if (n == 0) {
            return;
        }
        for (int row = 0; row < GridRows(insert); ++row) {
            for (int column = 0; column < GridColumns(insert); ++column) {
                const Affine map = outer.After(InsertMap(insert, block.base, column, row));
                for (const int item : live.order) {
                    if (item >= 0) {
                        double xyz[3];
                        map.Apply(&block.points[3 * static_cast<size_t>(item)], xyz);
                        AddPoint(xyz, insert.line);
                    } else {
                        Expand(block.inserts[static_cast<size_t>(-item - 1)], map, depth + 1);
                    }
                }
                progress_.Read(in_);
            }
        }
    }

    // Ends the entity being read: a block's definition begins, a point is placed or kept for
    // its block, an insert expanded, kept for its block or for the end.
    void Close() {
        const Entity e = std::move(entity_);
        entity_ = Entity{};
        if (e.kind == Kind::Block) {
            Block& defined = blocks_[BlockKey(e.name)];
            defined = Block{};
            counted_.clear();  // a block defined anew counts anew
            std::copy_n(e.xyz, 3, defined.base);
            block_ = &defined;
            return;
        }
        if (e.kind == Kind::None || e.paperSpace) {
            return;
        }
        if (e.kind == Kind::Point) {
            ClosePoint(e);
            return;
        }
        Insert insert = e.insert;
        insert.line = e.line;
        std::copy_n(e.xyz, 3, insert.at);
        if (insert.block.empty()) {
            throw LineError(kErrIncompleteEntity, Say(ids::kMsgDxfInsertWithoutBlock), e.line,
                            request_.path);
        }
        if (block_) {
            block_->order.push_back(-static_cast<int>(block_->inserts.size()) - 1);
            block_->inserts.push_back(insert);
        } else if (blocks_.contains(BlockKey(insert.block))) {
            Expand(insert, Affine{}, 1);
        } else {
            later_.push_back(insert);
        }
    }

    void ClosePoint(const Entity& e) {
        if (!e.seen[0] || !e.seen[1]) {
            throw LineError(kErrIncompleteEntity, Say(ids::kMsgDxfPointWithoutXY), e.line,
                            request_.path);
        }
        if (block_) {
            block_->order.push_back(static_cast<int>(block_->points.size() / 3));
            block_->points.insert(block_->points.end(), e.xyz, e.xyz + 3);
        } else {
            AddPoint(e.xyz, e.line);
        }
    }

    // A pair of code 0: the entity before it ends, and a section or an entity begins. False
    // at the drawing's EOF.
    bool TakeEntityStart(const GroupPair& pair) {
        Close();
        const std::string_view name = TrimBlanks(pair.value);
        sectionNameNext_ = EqualsNoCase(name, "SECTION");
        if (EqualsNoCase(name, "ENDSEC")) {
            section_ = Section::None;
            block_ = nullptr;
        } else if (EqualsNoCase(name, "EOF")) {
            return false;
        } else if (section_ == Section::Entities || section_ == Section::Blocks) {
            const bool inBlocks = section_ == Section::Blocks;
            if (inBlocks && EqualsNoCase(name, "ENDBLK")) {
                block_ = nullptr;
            } else if (inBlocks && EqualsNoCase(name, "BLOCK")) {
                entity_.kind = Kind::Block;
            } else if ((!inBlocks || block_) && EqualsNoCase(name, "POINT")) {
                entity_.kind = Kind::Point;
            } else if ((!inBlocks || block_) && EqualsNoCase(name, "INSERT")) {
                entity_.kind = Kind::Insert;
            }
            entity_.line = pair.line;
        }
        return true;
    }

    void TakeSectionName(std::string_view text) {
        const std::string_view sectionName = TrimBlanks(text);
        section_ = EqualsNoCase(sectionName, "ENTITIES") ? Section::Entities
                   : EqualsNoCase(sectionName, "BLOCKS") ? Section::Blocks
                   : EqualsNoCase(sectionName, "HEADER") ? Section::Header
                                                         : Section::Other;
    }

    // The header's variables: only $INSUNITS, the drawing's units, matters here.
    void TakeHeaderValue(const GroupPair& pair) {
        const std::string_view text = pair.value;
        const int64_t valueLine = pair.line + 1;
        if (pair.code == 9) {
            variable_ = std::string(TrimBlanks(text));
            return;
        }
        if (pair.code != 70 || variable_ != "$INSUNITS") {
            return;
        }
        const double millimetres =
            InsertUnitMillimetres(FieldNumber(text, valueLine, request_.path));
        if (millimetres < 0) {
            throw LineError(kErrUnreadableKind,
                            Say(ids::kMsgDxfUnknownUnit, Excerpt(TrimBlanks(text))), valueLine,
                            request_.path);
        }
        if (points_.PointCount != first_ || !blocks_.empty()) {
            throw LineError(kErrDamagedFile, Say(ids::kMsgDxfLateUnits), valueLine, request_.path);
        }
        if (millimetres > 0) {
            // As IGES and STEP files are read in theirs: nobody was asked.
            factor_ = millimetres == 1 || millimetres == 25.4
                          ? UnitsFactor(request_.inchesWanted, millimetres == 25.4)
                          : millimetres / (request_.inchesWanted ? 25.4 : 1);
            if (request_.fileMillimetres) {
                *request_.fileMillimetres = millimetres;
            }
        }
    }

    double Number(std::string_view text, int64_t valueLine) const {
        const double value = FieldNumber(text, valueLine, request_.path);
        if (!std::isfinite(value)) {
            throw FieldError(kErrNumberOutOfRange, text, valueLine, request_.path);
        }
        return value;
    }

    void TakeEntityValue(const GroupPair& pair) {
        const int code = pair.code;
        const std::string_view text = pair.value;
        const int64_t valueLine = pair.line + 1;
        if (code == 67) {
            entity_.paperSpace = FieldNumber(text, valueLine, request_.path) != 0;
        } else if (code == 10 || code == 20 || code == 30) {
            const int k = code / 10 - 1;
            const double value = Number(text, valueLine);
            entity_.xyz[k] = value;
            entity_.seen[k] = true;
            if (entity_.kind == Kind::Point && !std::isfinite(value * factor_)) {
                throw FieldError(kErrNumberOutOfRange, text, valueLine, request_.path);
            }
        } else if (code == 2) {
            entity_.name = std::string(TrimBlanks(text));
            entity_.insert.block = entity_.name;
        } else if (entity_.kind == Kind::Insert) {
            TakeInsertValue(code, text, valueLine);
        }
    }

    void TakeInsertValue(int code, std::string_view text, int64_t valueLine) {
        Insert& insert = entity_.insert;
        switch (code) {
            case 41:
            case 42:
            case 43:
                insert.scale[code - 41] = Number(text, valueLine);
                break;
            case 50:
                insert.rotation = Number(text, valueLine);
                break;
            case 70:
                insert.columns = GridCount(Number(text, valueLine), text, valueLine, request_.path);
                break;
            case 71:
                insert.rows = GridCount(Number(text, valueLine), text, valueLine, request_.path);
                break;
            case 44:
                insert.columnSpacing = Number(text, valueLine);
                break;
            case 45:
                insert.rowSpacing = Number(text, valueLine);
                break;
            case 210:
            case 220:
            case 230:
                insert.extrusion[code / 10 - 21] = Number(text, valueLine);
                break;
            default:
                break;
        }
    }

    const ReadRequest& request_;
    ScanPointSet& points_;
    TextInput& in_;
    PointProgress& progress_;
    const int32_t first_;
    double factor_;
    std::unordered_map<std::string, Block> blocks_;
    std::unordered_map<const Block*, Counted> counted_;
    double inserted_ = 0;
    std::string variable_;  // the header variable whose values follow
    Section section_ = Section::None;
    bool sectionNameNext_ = false;
    Entity entity_;
    Block* block_ = nullptr;     // the block whose definition is being read
    std::vector<Insert> later_;  // model-space inserts of blocks defined after them
};

}  // namespace

int16_t ReadDXF(const ReadRequest& request, FileContext ctx) {
    return RunReader(kDxfFormat, request, ctx, [&](TextInput& in, PointProgress& progress) {
        DxfReader(request, ctx, in, progress).Read();
    });
}

bool DxfStatesUnits(const std::string& path, std::string_view folder) {
    try {
        TextInput in(path, folder);
        GroupPairs pairs(in, path);
        GroupPair pair;
        bool sectionNameNext = false;
        bool header = false;
        bool units = false;  // the last variable named is $INSUNITS
        while (pairs.Next(pair)) {
            const std::string_view text = TrimBlanks(pair.value);
            if (pair.code == 0) {
                if (header && EqualsNoCase(text, "ENDSEC")) {
                    return false;  // the header is over without them
                }
                sectionNameNext = EqualsNoCase(text, "SECTION");
            } else if (sectionNameNext && pair.code == 2) {
                sectionNameNext = false;
                header = EqualsNoCase(text, "HEADER");
                if (!header) {
                    return false;  // the header comes first, or not at all
                }
            } else if (header && pair.code == 9) {
                units = text == "$INSUNITS";
            } else if (header && units && pair.code == 70) {
                double value = 0;
                return ParseNumber(text, value) == ParseStatus::Ok &&
                       InsertUnitMillimetres(value) > 0;
            }
        }
    } catch (const FileError&) {
        // The read reports it.
    }
    return false;
}

int16_t WriteDXF(const WriteRequest& request, FileContext ctx) {
    return RunWriter(kDxfFormat, request, ctx, [&](TextOutput& out, PointProgress& progress) {
        const ScanPointSet& points = ctx.points;
        RequirePoints(points, request.path);
        static constexpr std::string_view kPointStart =
            "  0\r\nPOINT\r\n  8\r\nLEVEL_1\r\n  6\r\nCONTINUOUS\r\n 62\r\n3\r\n";
        static constexpr std::string_view kCodes[] = {" 10\r\n", " 20\r\n", " 30\r\n"};
        out.Write("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n");
        WriteRows(out, progress, points.PointCount,
                  kPointStart.size() + 3 * (5 + kMaxNumberText + 2), [&](char* p, int32_t i) {
                      std::memcpy(p, kPointStart.data(), kPointStart.size());
                      p += kPointStart.size();
                      const double* row = points.ScanPoints.Row(i);
                      for (int k = 0; k < 3; ++k) {
                          std::memcpy(p, kCodes[k].data(), kCodes[k].size());
                          p = WriteFixed(p + kCodes[k].size(), row[k], 10);
                          *p++ = '\r';
                          *p++ = '\n';
                      }
                      return p;
                  });
        out.Write("  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
    });
}

namespace {
constexpr std::string_view kExtensions[] = {"dxf"};
}  // namespace

const FileFormat kDxfFormat{
    .label = "AutoCAD DXF",
    .extensions = kExtensions,
    .readerName = "ReadDXF",
    .writerName = "WriteDXF",
    .reader = ReadDXF,
    .writer = WriteDXF,
    .unitsInFile = DxfStatesUnits,
    .scanSource = true,
    .helpText = ids::kFormatDxfHelp,
    .written = {WrittenNumbers::Kind::Decimals, 10},
};

}  // namespace tervane
