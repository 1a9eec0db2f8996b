/*
 * Reads and writes PLY point files: a text header that declares elements and their properties,
 * then a body in ASCII or in binary of either byte order. On a read, ReadHeader turns the header
 * into a Header, whose encoding and units set how PlyReader decodes and scales the body. The
 * elements are then taken in the header's order, since a body holds nothing that marks where one
 * begins: vertices become points, other elements are passed over, and the file must end there.
 * Writing builds a header with one vertex element and sends the points out row by row.
 */
#include "Ply.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "FileRun.h"
#include "NumberText.h"

namespace tervane {
namespace {

// How a value is stored in the body. Values of these eight types convert to double without loss,
// which lets Decode and TextValue return a double whatever the declared type.
enum class Scalar : uint8_t { Int8, UInt8, Int16, UInt16, Int32, UInt32, Float32, Float64 };

struct ScalarName {
    std::string_view name;
    Scalar type;
};

// The type names of the first PLY files, and the sized aliases later writers use.
constexpr ScalarName kScalars[] = {
    {"char", Scalar::Int8},       {"int8", Scalar::Int8},       {"uchar", Scalar::UInt8},
    {"uint8", Scalar::UInt8},     {"short", Scalar::Int16},     {"int16", Scalar::Int16},
    {"ushort", Scalar::UInt16},   {"uint16", Scalar::UInt16},   {"int", Scalar::Int32},
    {"int32", Scalar::Int32},     {"uint", Scalar::UInt32},     {"uint32", Scalar::UInt32},
    {"float", Scalar::Float32},   {"float32", Scalar::Float32}, {"double", Scalar::Float64},
    {"float64", Scalar::Float64},
};

std::optional<Scalar> ScalarOf(std::string_view name) {
    for (const ScalarName& s : kScalars) {
        // The comparison is exact, so "Float" is no type name; TypeOf turns the empty result into
        // an error that names the header line.
        if (s.name == name) {
            return s.type;
        }
    }
    return std::nullopt;
}

int SizeOf(Scalar type) {
    switch (type) {
        case Scalar::Int8:
        case Scalar::UInt8:
            return 1;
        case Scalar::Int16:
        case Scalar::UInt16:
            return 2;
        case Scalar::Int32:
        case Scalar::UInt32:
        case Scalar::Float32:
            return 4;
        case Scalar::Float64:
            return 8;
    }
    return 8;
}

// One "property" line of the header. The order within Element::properties is the order of the
// values in the body, and indexes into that vector serve as property numbers in VertexLayout and
// in the slot vectors.
struct Property {
    std::string name;
    Scalar type = Scalar::Float64;  // of the value, or of a list's items
    bool list = false;
    // Read for a list alone. ReadHeader refuses float types here, so a count is a whole number.
    Scalar countType = Scalar::UInt8;
};

// One "element" line with the "property" lines that follow it.
struct Element {
    std::string name;
    uint64_t count = 0;
    // The header line that declared the element, kept so that later checks on its count or its
    // properties can point there.
    int64_t line = 0;
    std::vector<Property> properties;

    // Bytes of one instance in a binary body, or 0 when a list makes it vary.
    uint64_t FixedSize() const {
        // With x, y and z as double and three uchar colours this gives 3 × 8 + 3 = 27. An element
        // without properties gives 0 as well, so callers test for more than 0 before they treat
        // the size as fixed.
        uint64_t size = 0;
        for (const Property& p : properties) {
            if (p.list) {
                return 0;
            }
            size += static_cast<uint64_t>(SizeOf(p.type));
        }
        return size;
    }
    // The fewest bytes an instance can take: binary values, or in ASCII a digit and a blank
    // for each value (a list at least its count).
    uint64_t LeastSize(bool ascii) const {
        uint64_t size = 0;
        for (const Property& p : properties) {
            // Three ASCII values count as 6 bytes: "0 0 0" and the line end. A list adds its count
            // alone, since it may hold no items.
            size += ascii ? 2 : static_cast<uint64_t>(SizeOf(p.list ? p.countType : p.type));
        }
        return size;
    }
};

enum class Encoding { Ascii, Little, Big };

struct Header {
    // Empty until a "format" line is read. ReadHeader does not return a header without it, which
    // is why Read may dereference it unchecked.
    std::optional<Encoding> encoding;
    std::vector<Element> elements;
    std::optional<double> millimetresPerUnit;  // from a "comment units" line
};

// The word of `line` at or after `pos` (blanks and tabs between words), and `pos` past it;
// empty at the line's end.
std::string_view NextWord(std::string_view line, size_t& pos) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) {
        ++pos;
    }
    const size_t start = pos;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') {
        ++pos;
    }
    // At the line's end start equals line.size(), for which substr gives an empty view rather than
    // throwing; callers take that as the end of the words.
    return line.substr(start, pos - start);
}

std::vector<std::string_view> Words(std::string_view line) {
    // The words are views into the line's characters and hold no text of their own, so names that
    // outlive the line are copied into strings by ReadHeader.
    std::vector<std::string_view> words;
    size_t pos = 0;
    for (std::string_view word; !(word = NextWord(line, pos)).empty();) {
        words.push_back(word);
    }
    return words;
}

// Millimetres in one of the units a "comment units" line may name.
std::optional<double> MillimetresPer(std::string_view unit) {
    struct Unit {
        std::string_view name;
        double millimetres;
    };
    static constexpr Unit kUnits[] = {
        {"MM", 1},          {"MILLIMETER", 1},   {"MILLIMETERS", 1}, {"MILLIMETRE", 1},
        {"MILLIMETRES", 1}, {"CM", 10},          {"CENTIMETER", 10}, {"CENTIMETERS", 10},
        {"CENTIMETRE", 10}, {"CENTIMETRES", 10}, {"M", 1000},        {"METER", 1000},
        {"METERS", 1000},   {"METRE", 1000},     {"METRES", 1000},   {"IN", 25.4},
        {"INCH", 25.4},     {"INCHES", 25.4},
    };
    for (const Unit& u : kUnits) {
        // Case does not matter here, unlike in type names. The "mm" and "inch" that WritePLY puts
        // in its header are both found, so a written file states its own unit when read back.
        if (EqualsNoCase(unit, u.name)) {
            return u.millimetres;
        }
    }
    return std::nullopt;
}

uint64_t Count(std::string_view word, int64_t line, const std::string& path) {
    uint64_t value = 0;
    // For an unsigned target from_chars takes no sign, so "-1" is not a number here. Digits
    // followed by something else, as in "12a", stop short of the word's end and are refused too.
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) {
        throw FieldError(
            error == std::errc::result_out_of_range ? kErrNumberOutOfRange : kErrNotANumber, word,
            line, path);
    }
    return value;
}

Scalar TypeOf(std::string_view word, int64_t line, const std::string& path) {
    const std::optional<Scalar> type = ScalarOf(word);
    if (!type) {
        throw LineError(kErrUnreadableKind, Say(ids::kMsgPlyUnknownType, Excerpt(word)), line,
                        path);
    }
    return *type;
}

// The header, up to and with its "end_header" line. Throws FileError for anything else.
Header ReadHeader(TextInput& in, const std::string& path) {
    std::string_view line;
    // The blanks are trimmed before the comparison, but the word itself must be "ply" in lower
    // case.
    if (!in.NextLine(line) || TrimBlanks(line) != "ply") {
        throw LineError(kErrUnreadableKind, Say(ids::kMsgPlyNotPly), 1, path);
    }
    Header header;
    while (in.NextLine(line)) {
        // Line() has already moved on to the line that comes next, hence the 1 taken off for the
        // one just read.
        const int64_t number = in.Line() - 1;
        const std::vector<std::string_view> words = Words(line);
        if (words.empty() || words[0] == "obj_info") {
            continue;
        }
        const std::string_view keyword = words[0];
        if (keyword == "comment") {
            if (words.size() >= 3 && EqualsNoCase(words[1], "UNITS")) {
                // The last "comment units" line decides. One with an unknown unit leaves the value
                // empty, as if the file had named none, and the request's unit then applies.
                header.millimetresPerUnit = MillimetresPer(words[2]);
            }
        } else if (keyword == "format" && words.size() == 3 && words[2].starts_with("1.")) {
            if (words[1] == "ascii") {
                header.encoding = Encoding::Ascii;
            } else if (words[1] == "binary_little_endian") {
                header.encoding = Encoding::Little;
            } else if (words[1] == "binary_big_endian") {
                header.encoding = Encoding::Big;
            } else {
                throw LineError(kErrUnreadableKind,
                                Say(ids::kMsgPlyUnknownFormat, Excerpt(words[1])), number, path);
            }
        } else if (keyword == "element" && words.size() == 3) {
            header.elements.push_back(
                {std::string(words[1]), Count(words[2], number, path), number, {}});
        } else if (keyword == "property" && (words.size() == 3 || words.size() == 5)) {
            // A property belongs to the element declared last, so there must be one.
            if (header.elements.empty()) {
                throw LineError(kErrDamagedFile, Say(ids::kMsgPlyPropertyFirst), number, path);
            }
            Property property;
            // Five words are "property list", the count's type, the items' type and the name;
            // three are "property", the type and the name.
            if (words.size() == 5) {
                if (words[1] != "list") {
                    throw LineError(kErrDamagedFile, Say(ids::kMsgPlyFiveWords), number, path);
                }
                property.list = true;
                property.countType = TypeOf(words[2], number, path);
                property.type = TypeOf(words[3], number, path);
                // ReadBinaryInstance converts the count to an integer and multiplies it by the
                // item size, which needs a value that is neither a fraction nor NaN.
                if (property.countType == Scalar::Float32 ||
                    property.countType == Scalar::Float64) {
                    throw LineError(kErrUnreadableKind, Say(ids::kMsgPlyFloatCount), number, path);
                }
            } else {
                property.type = TypeOf(words[1], number, path);
            }
            property.name = std::string(words.back());
            header.elements.back().properties.push_back(std::move(property));
        } else if (keyword == "end_header" && words.size() == 1) {
            if (!header.encoding) {
                throw LineError(kErrIncompleteEntity, Say(ids::kMsgPlyNoFormat), number, path);
            }
            return header;
        } else {
            throw LineError(kErrUnreadableKind, Say(ids::kMsgPlyNotHeaderLine, Excerpt(line)),
                            number, path);
        }
    }
    throw LineError(kErrIncompleteEntity, Say(ids::kMsgPlyNoEndHeader), in.LastLine(), path);
}

// Where the vertex element keeps what becomes a point: property indexes, -1 for none.
struct VertexLayout {
    // Each member is an index into Element::properties. Slot numbers them 0 to 5 in this order,
    // the order of the values array that ReadVertices fills: position first, then direction.
    int x = -1, y = -1, z = -1, nx = -1, ny = -1, nz = -1;
    // A direction needs its three parts; with nx and ny alone the vertices are read as plain
    // points.
    bool Normals() const { return nx >= 0 && ny >= 0 && nz >= 0; }
    // The value index (0 .. 5) property `p` fills, or -1.
    int Slot(int p) const {
        const int slots[] = {x, y, z, nx, ny, nz};
        for (int k = 0; k < 6; ++k) {
            // An absent member is -1 and p counts from 0, so the two never match by accident.
            if (slots[k] == p) {
                return k;
            }
        }
        return -1;
    }
};

VertexLayout LayoutOf(const Element& vertex, const std::string& path) {
    VertexLayout layout;
    int* const slots[] = {&layout.x, &layout.y, &layout.z, &layout.nx, &layout.ny, &layout.nz};
    constexpr std::string_view kNames[] = {"x", "y", "z", "nx", "ny", "nz"};
    for (size_t p = 0; p < vertex.properties.size(); ++p) {
        for (size_t k = 0; k < 6; ++k) {
            // A list named "x" is no coordinate. Where a name occurs twice, the later property
            // replaces the earlier one.
            if (vertex.properties[p].name == kNames[k] && !vertex.properties[p].list) {
                *slots[k] = static_cast<int>(p);
            }
        }
    }
    // Checked before the first vertex is read, and for a vertex element with a count of 0 too.
    // Normals stay optional.
    if (layout.x < 0 || layout.y < 0 || layout.z < 0) {
        throw LineError(kErrIncompleteEntity, Say(ids::kMsgPlyNoXyz), vertex.line, path);
    }
    return layout;
}

template <class T>
T Load(const char* p, bool swap) {
    using Bits = std::conditional_t<
        sizeof(T) == 1, uint8_t,
        std::conditional_t<sizeof(T) == 2, uint16_t,
                           std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
    Bits bits;
    // Copied rather than read through a cast pointer, because a value may lie at an odd offset: a
    // float after one uchar starts at byte 1.
    std::memcpy(&bits, p, sizeof bits);
    // The bytes are turned while still an integer, before they are taken as T. A big-endian short
    // stored as 00 05 loads on a little-endian machine as 0x0500, and the swap makes it 5. Single
    // bytes have no order and stay as they are.
    if (swap) {
        if constexpr (sizeof(T) == 2) {
            bits = __builtin_bswap16(bits);
        } else if constexpr (sizeof(T) == 4) {
            bits = __builtin_bswap32(bits);
        } else if constexpr (sizeof(T) == 8) {
            bits = __builtin_bswap64(bits);
        }
    }
    return std::bit_cast<T>(bits);
}

double Decode(const char* p, Scalar type, bool swap) {
    switch (type) {
        case Scalar::Int8:
            return Load<int8_t>(p, swap);
        case Scalar::UInt8:
            return Load<uint8_t>(p, swap);
        case Scalar::Int16:
            return Load<int16_t>(p, swap);
        case Scalar::UInt16:
            return Load<uint16_t>(p, swap);
        case Scalar::Int32:
            return Load<int32_t>(p, swap);
        case Scalar::UInt32:
            return Load<uint32_t>(p, swap);
        case Scalar::Float32:
            return Load<float>(p, swap);
        case Scalar::Float64:
            return Load<double>(p, swap);
    }
    return 0;
}

// The name a header gives a type, for reports.
std::string_view NameOf(Scalar type) {
    for (const ScalarName& s : kScalars) {
        // The first match wins, so a property declared as "uint8" is reported as "uchar", the name
        // that stands earlier in the table.
        if (s.type == type) {
            return s.name;
        }
    }
    return "?";
}

// A value of an ASCII body as the type its property declares: "300" is no uchar, "1.5" no int.
double TextValue(std::string_view word, Scalar type, int64_t line, const std::string& path) {
    const double value = FieldNumber(word, line, path);
    struct Range {
        double least, most;
    };
    const Range range =
        type == Scalar::Int8     ? Range{-128, 127}
        : type == Scalar::UInt8  ? Range{0, 255}
        : type == Scalar::Int16  ? Range{-32768, 32767}
        : type == Scalar::UInt16 ? Range{0, 65535}
        : type == Scalar::Int32  ? Range{-2147483648.0, 2147483647.0}
        : type == Scalar::UInt32 ? Range{0, 4294967295.0}
        : type == Scalar::Float32
            ? Range{-std::numeric_limits<float>::max(), std::numeric_limits<float>::max()}
            : Range{-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    const bool integral = type != Scalar::Float32 && type != Scalar::Float64;
    // Whole numbers are judged by value, so one with an empty fraction passes as an integer. A
    // float property is checked for range but not rounded: the double read from the text is what
    // is returned.
    if (value < range.least || value > range.most || (integral && value != std::trunc(value))) {
        throw LineError(kErrNumberOutOfRange,
                        Say(ids::kMsgPlyNotOfType, NameOf(type), Excerpt(word)), line, path);
    }
    return value;
}

// The words of an ASCII body, across its lines; a 0x1A that ends the file, as older systems
// leave it, is none.
class BodyWords {
public:
    explicit BodyWords(TextInput& in) : in_(in) {}
    void DropEofMark() { dropMark_ = true; }
    bool Next(std::string_view& word) {
        for (;;) {
            // line_ starts empty, so the first call goes on to fetch a line. Blank lines are
            // passed in the same way, and line ends mean no more than a blank: an instance may
            // span lines or share one with the next.
            word = NextWord(line_, pos_);
            if (!word.empty()) {
                return true;
            }
            if (!in_.NextLine(line_)) {
                return false;
            }
            number_ = in_.Line() - 1;
            pos_ = 0;
            // The mark is dropped from the last line alone; elsewhere the byte stays part of its
            // word. A last line with nothing but the mark becomes empty, and the next turn of the
            // loop finds the end.
            if (dropMark_ && !line_.empty() && line_.back() == '\x1A' && in_.AtEnd()) {
                line_.remove_suffix(1);
            }
        }
    }
    int64_t Line() const { return number_ > 0 ? number_ : in_.LastLine(); }

private:
    TextInput& in_;
    std::string_view line_;
    size_t pos_ = 0;
    int64_t number_ = 0;
    bool dropMark_ = false;
};

// Reads one file, once. Read first sets the scale, the encoding and the byte order that the other
// methods rely on. An ASCII body is read through words_, which holds the current line and the
// place in it, while a binary one is taken from in_ directly.
class PlyReader {
public:
    PlyReader(const ReadRequest& request, FileContext& ctx, TextInput& in, PointProgress& progress)
        : request_(request), ctx_(ctx), in_(in), progress_(progress), words_(in) {}

    void Read() {
        // Asked for before the header is read, since only the header tells what a last byte of
        // 0x1A is: an end mark after text, or part of a binary value.
        in_.KeepFinalByte();
        const Header header = ReadHeader(in_, request_.path);
        const double fileMillimetres =
            header.millimetresPerUnit.value_or(request_.fileInches ? 25.4 : 1.0);
        // The file's unit comes from its header, else from the request. A file in centimetres read
        // in inches gives 10 / 25.4, about 0.394; one in inches read in inches gives exactly 1.
        factor_ = fileMillimetres / (request_.inchesWanted ? 25.4 : 1.0);
        if (request_.fileMillimetres && header.millimetresPerUnit) {
            *request_.fileMillimetres = *header.millimetresPerUnit;
        }
        ascii_ = *header.encoding == Encoding::Ascii;
        if (ascii_ && in_.EndsInEofMark()) {
            words_.DropEofMark();
        }
        // True when the file's byte order differs from the machine's: a big-endian file on a
        // little-endian machine, or the reverse. For an ASCII body the value has no effect.
        swap_ = (*header.encoding == Encoding::Big) == (std::endian::native == std::endian::little);
        RequireRoom(header);
        for (const Element& element : header.elements) {
            if (element.name == "vertex") {
                ReadVertices(element);
            } else {
                PassOver(element);
            }
        }
        RequireEnd();
    }

private:
    // The header's counts must fit the bytes that follow it: a count of 2^63 is refused here,
    // before any point is made.
    void RequireRoom(const Header& header) const {
        // The min keeps the unsigned difference from wrapping below zero.
        uint64_t left = in_.Length() - std::min(in_.Length(), in_.Consumed());
        for (const Element& element : header.elements) {
            const uint64_t least = element.LeastSize(ascii_);
            // The last value of an ASCII body needs no blank after it.
            if (least > 0 && element.count > (left + (ascii_ ? 1 : 0)) / least) {
                throw LineError(
                    kErrEndInsidePoint,
                    Say(ids::kMsgPlyFewerBytes, element.count, Excerpt(element.name), left),
                    element.line, request_.path);
            }
            // The extra byte allowed in ASCII can bring the product to one more than what is left,
            // 12 of 11 in the case above, so the subtraction stops at 0.
            left -= std::min(left, element.count * least);
            if (element.name == "vertex" &&
                element.count > static_cast<uint64_t>(std::numeric_limits<int32_t>::max() -
                                                      ctx_.points.PointCount)) {
                throw LineError(kErrTooManyPoints, Say(ids::kMsgPlyTooManyVertices, element.count),
                                element.line, request_.path);
            }
        }
    }

    void ReadVertices(const Element& vertex) {
        const VertexLayout layout = LayoutOf(vertex, request_.path);
        const bool normals = layout.Normals();
        const uint64_t fixed = vertex.FixedSize();
        std::vector<int> slots;
        std::vector<uint32_t> offsets;
        uint32_t offset = 0;
        for (int p = 0; p < static_cast<int>(vertex.properties.size()); ++p) {
            slots.push_back(layout.Slot(p));
            // The offsets hold for an element without lists; ReadVertices uses them in the
            // fixed-size branch and nowhere else.
            offsets.push_back(offset);
            offset += static_cast<uint32_t>(SizeOf(vertex.properties[static_cast<size_t>(p)].type));
        }
        for (uint64_t i = 0; i < vertex.count; ++i) {
            const int32_t point = ctx_.points.PointCount + 1;
            double values[6] = {0, 0, 0, 0, 0, 0};
            const uint64_t at = in_.Consumed();
            if (ascii_) {
                ReadAsciiInstance(vertex, slots, values, point);
            } else if (fixed > 0 && fixed <= 256) {
                const char* bytes = in_.Take(static_cast<size_t>(fixed));
                if (!bytes) {
                    throw Truncated("point " + std::to_string(point));
                }
                for (size_t p = 0; p < slots.size(); ++p) {
                    // Properties that fill no slot, such as colours, are stepped over by their
                    // offsets and not decoded.
                    if (slots[p] >= 0) {
                        values[slots[p]] =
                            Decode(bytes + offsets[p], vertex.properties[p].type, swap_);
                    }
                }
            } else {
                ReadBinaryInstance(vertex, slots, values, "point " + std::to_string(point));
            }
            // Positions alone are scaled; a direction has no unit.
            for (int k = 0; k < 3; ++k) {
                values[k] *= factor_;
            }
            // Directions as points: a NaN normal could not be written as text and read back.
            for (int k = 0; k < (normals ? 6 : 3); ++k) {
                // Tested after the scaling, which can itself overflow: 1e308 inches is beyond a
                // double in millimetres. It comes before the point is added, so a refused vertex
                // leaves no half-filled row.
                if (!std::isfinite(values[k])) {
                    throw OutOfRange(values[k], at);
                }
            }
            const int32_t added = normals ? ctx_.points.AddVectorPoint() : ctx_.points.AddPoint();
            std::copy_n(values, 3, ctx_.points.ScanPoints.Row(added));
            if (normals) {
                // The vector row takes position and direction, six values in all, so the position
                // is held in both places. WritePLY counts on this when it reads the direction from
                // the fourth value on.
                std::copy_n(values, 6, ctx_.points.ScanVectors->Row(added));
            }
            progress_.Read(in_);
        }
    }

    void PassOver(const Element& element) {
        const uint64_t fixed = element.FixedSize();
        // RequireRoom puts no limit on the count of such an element, so it must not reach the loop
        // below, which could then run for up to 2^64 turns.
        if (element.properties.empty()) {
            return;
        }
        if (!ascii_ && fixed > 0) {
            // RequireRoom has seen that the product fits the file.
            if (!in_.Skip(element.count * fixed)) {
                throw Truncated(Excerpt(element.name) + " elements");
            }
            return;
        }
        // With -1 for each property nothing is stored, so values is passed but stays unset. The
        // instances must still be read through, as lists and text give no size to skip by.
        const std::vector<int> none(element.properties.size(), -1);
        double values[6];
        for (uint64_t i = 0; i < element.count; ++i) {
            const std::string what = Excerpt(element.name) + " " + std::to_string(i + 1);
            if (ascii_) {
                ReadAsciiInstance(element, none, values, 0, &what);
            } else {
                ReadBinaryInstance(element, none, values, what);
            }
            progress_.Read(in_);
        }
    }

    // One instance of a binary body property by property; values[slots[p]] takes property p.
    void ReadBinaryInstance(const Element& element, const std::vector<int>& slots, double* values,
                            const std::string& what) {
        for (size_t p = 0; p < element.properties.size(); ++p) {
            const Property& property = element.properties[p];
            if (property.list) {
                const char* count = in_.Take(static_cast<size_t>(SizeOf(property.countType)));
                if (!count) {
                    throw Truncated(what);
                }
                const double items = Decode(count, property.countType, swap_);
                // A signed count type can hold a negative value, and converting that to unsigned
                // would not give a usable length. In ASCII, Count refuses the sign.
                if (items < 0) {
                    throw ByteError(kErrDamagedFile, Say(ids::kMsgPlyNegativeCount, what),
                                    in_.Consumed(), request_.path);
                }
                // Decode has limited the count to 32 bits and an item has at most 8 bytes, so the
                // product stays below 2^35 and cannot overflow.
                if (!in_.Skip(static_cast<uint64_t>(items) *
                              static_cast<uint64_t>(SizeOf(property.type)))) {
                    throw Truncated(what);
                }
                continue;
            }
            const char* bytes = in_.Take(static_cast<size_t>(SizeOf(property.type)));
            if (!bytes) {
                throw Truncated(what);
            }
            if (slots[p] >= 0) {
                values[slots[p]] = Decode(bytes, property.type, swap_);
            }
        }
    }

    // One instance of an ASCII body; `point` names a vertex, `what` any other instance.
    void ReadAsciiInstance(const Element& element, const std::vector<int>& slots, double* values,
                           int32_t point, const std::string* what = nullptr) {
        std::string_view word;
        const auto next = [&] {
            if (!words_.Next(word)) {
                // Point numbers start at 1, so 0 marks another element, and then `what` must be
                // given.
                if (point > 0) {
                    throw EndInsidePointError(point, words_.Line(), request_.path);
                }
                throw LineError(kErrEndInsidePoint, Say(ids::kMsgEndInside, *what), words_.Line(),
                                request_.path);
            }
        };
        for (size_t p = 0; p < element.properties.size(); ++p) {
            next();
            const Property& property = element.properties[p];
            if (property.list) {
                const uint64_t items = Count(word, words_.Line(), request_.path);
                // Called for its check alone: the count must fit its declared type as well, so 300
                // is refused for a uchar count. The items below are checked in the same way and
                // then dropped.
                TextValue(word, property.countType, words_.Line(), request_.path);
                // The count may be far larger than the file. Nothing is reserved for it, and
                // next() throws as soon as the words run out.
                for (uint64_t k = 0; k < items; ++k) {
                    next();
                    TextValue(word, property.type, words_.Line(), request_.path);
                }
                continue;
            }
            const double value = TextValue(word, property.type, words_.Line(), request_.path);
            if (slots[p] >= 0) {
                values[slots[p]] = value;
            }
        }
    }

    // Nothing may follow the elements the header declares: a count that is too small would
    // otherwise lose the points after it.
    void RequireEnd() {
        // One word too many is enough to refuse an ASCII body, while blank space after the last
        // value is allowed. In a binary body a single further byte is refused.
        if (ascii_) {
            std::string_view word;
            if (words_.Next(word)) {
                throw LineError(kErrValueCount, Say(ids::kMsgPlyMoreValues, Excerpt(word)),
                                words_.Line(), request_.path);
            }
            return;
        }
        if (!in_.AtEnd()) {
            throw ByteError(kErrValueCount, Say(ids::kMsgPlyMoreBytes), in_.Consumed(),
                            request_.path);
        }
    }

    FileError Truncated(const std::string& what) const {
        return ByteError(kErrEndInsidePoint, Say(ids::kMsgEndInside, what), in_.Length(),
                         request_.path);
    }

    FileError OutOfRange(double value, uint64_t at) const {
        char text[kMaxNumberText];
        // The text shows the value after scaling, and to_chars also writes infinities and NaN, the
        // values this is called for.
        const auto end = std::to_chars(text, text + sizeof text, value).ptr;
        return ByteError(kErrNumberOutOfRange,
                         Say(ids::kMsgOutOfRange, std::string_view(text, end)), at, request_.path);
    }

    const ReadRequest& request_;
    FileContext& ctx_;
    TextInput& in_;
    PointProgress& progress_;
    BodyWords words_;
    double factor_ = 1;
    bool ascii_ = false;
    bool swap_ = false;
};

// Stands in the header as a "comment" line, which ReadHeader passes over because its second word
// is not "units". The line end is part of the text.
constexpr char kProgram[] = "comment generated by the Tervane scan-data commands\n";

char* Append(char* out, std::string_view text) {
    return std::copy(text.begin(), text.end(), out);
}

}  // namespace

int16_t ReadPLY(const ReadRequest& request, FileContext ctx) {
    return RunReader(kPlyFormat, request, ctx, [&](TextInput& in, PointProgress& progress) {
        PlyReader(request, ctx, in, progress).Read();
    });
}

int16_t WritePLY(const WriteRequest& request, FileContext ctx) {
    return RunWriter(kPlyFormat, request, ctx, [&](TextOutput& out, PointProgress& progress) {
        const ScanPointSet& points = ctx.points;
        RequirePoints(points, request.path);
        const int32_t n = points.PointCount;
        // Directions are written only when there is a row for each point; with fewer, the file
        // gets positions alone rather than a mix. The header states the choice once, so it has to
        // hold for every row.
        const bool normals = n > 0 && points.ScanVectors && points.ScanVectors->Size() >= n;
        std::string header = "ply\n";
        header += request.textForm ? "format ascii 1.0\n" : "format binary_little_endian 1.0\n";
        header += request.inches ? "comment units inch\n" : "comment units mm\n";
        header += kProgram;
        header += "element vertex " + std::to_string(n) + "\n";
        header += "property double x\nproperty double y\nproperty double z\n";
        if (normals) {
            header += "property double nx\nproperty double ny\nproperty double nz\n";
        }
        header += "end_header\n";
        out.Write(header);
        const int values = normals ? 6 : 3;
        for (int32_t i = 1; i <= n; ++i) {
            double row[6];
            std::copy_n(points.ScanPoints.Row(i), 3, row);
            if (normals) {
                // Only the direction comes from the vector row; the position written is the one in
                // ScanPoints.
                std::copy_n(points.ScanVectors->Row(i) + 3, 3, row + 3);
            }
            // What no reader takes back is not written: the temporary file goes, the target
            // stays as it was.
            for (int k = 0; k < values; ++k) {
                if (!std::isfinite(row[k])) {
                    char text[kMaxNumberText];
                    const auto end = std::to_chars(text, text + sizeof text, row[k]).ptr;
                    throw ErrorOf(
                        kErrNumberOutOfRange,
                        Say(k < 3 ? ids::kMsgInfiniteCoordinate : ids::kMsgInfiniteDirection, i,
                            std::string_view(text, end), request.path));
                }
            }
            if (request.textForm) {
                // The shortest text that reads back as the same double.
                char* p = out.Reserve(6 * 32);
                for (int k = 0; k < values; ++k) {
                    if (k > 0) {
                        *p++ = ' ';
                    }
                    p = std::to_chars(p, p + 32, row[k]).ptr;
                }
                *p++ = '\n';
                out.Advance(p);
            } else {
                char* p = out.Reserve(6 * sizeof(double));
                for (int k = 0; k < values; ++k) {
                    uint64_t bits = std::bit_cast<uint64_t>(row[k]);
                    // The header promises little-endian, so a big-endian machine turns the bytes.
                    // The bits are otherwise copied as they are, and the value read back is the
                    // same double.
                    if constexpr (std::endian::native == std::endian::big) {
                        bits = __builtin_bswap64(bits);
                    }
                    p = Append(p, std::string_view(reinterpret_cast<const char*>(&bits), 8));
                }
                out.Advance(p);
            }
            progress.Wrote(i, n);
        }
    });
}

bool PlyStatesUnits(const std::string& path, std::string_view folder) {
    try {
        TextInput in(path, folder);
        // Reads no further than the header. A "comment units" line with an unknown unit counts as
        // no unit, just as it does in PlyReader::Read.
        return ReadHeader(in, path).millimetresPerUnit.has_value();
    } catch (const FileError&) {
        return false;  // the read reports it
    }
}

namespace {
constexpr std::string_view kExtensions[] = {"ply"};
}  // namespace

// ReadPLY and WritePLY hand this same object to RunReader and RunWriter. The numbers are declared
// exact because the binary form keeps the bits and the text form reads back as the same double.
const FileFormat kPlyFormat{
    .label = "PLY",
    .extensions = kExtensions,
    .readerName = "ReadPLY",
    .writerName = "WritePLY",
    .reader = ReadPLY,
    .writer = WritePLY,
    .unitsInFile = PlyStatesUnits,
    .scanSource = true,
    .helpText = ids::kFormatPlyHelp,
    .written = {WrittenNumbers::Kind::Exact},
};

}  // namespace tervane
