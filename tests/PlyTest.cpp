// PLY files: every encoding and scalar type read with what point-cloud tools put around the
// points, the units of a comment, normals carried both ways, the writer's exact bytes, and bad
// files refused with their place.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "BadInput.h"
#include "FormatTable.h"
#include "Ply.h"
#include "PointSet.h"
#include "RecordingFileUi.h"
#include "RowName.h"
#include "ScratchDir.h"
#include "Target.h"

namespace tervane {
namespace {

// Binary values in either byte order.
class Body {
public:
    // The argument is the byte order of the output, not that of the machine: true gives the layout
    // of a binary_big_endian body.
    explicit Body(bool big) : big_(big) {}
    // The argument's type sets the width written: 1.5f takes four bytes, 1.5 takes eight and
    // uint8_t{3} takes one. A plain integer literal would go out as an int, so callers spell out
    // the type the header declares.
    template <class T>
    Body& Put(T value) {
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        // The bytes are turned round just when the wanted order differs from the machine's. On a
        // little-endian machine a big body reverses and a little one does not; on a big-endian
        // machine it is the other way about.
        if (big_ == (std::endian::native == std::endian::little)) {
            std::reverse(bytes, bytes + sizeof(T));
        }
        text.append(bytes, sizeof(T));
        return *this;
    }
    // The bytes so far, without padding between values. It is a string so that it can be appended
    // to a header, and it may hold zero bytes.
    std::string text;

private:
    bool big_;
};

using Points = std::vector<std::array<double, 3>>;

// One file and what must come of it. The points are always x, y, z, whatever order the file's
// properties have.
struct ReadRow {
    std::string name;
    std::string file;
    Points points;
    Points normals;  // empty: the set has no directions
};

// GoogleTest finds this by its name and prints the row's name in messages, instead of a dump of
// the whole struct.
void PrintTo(const ReadRow& row, std::ostream* os) {
    *os << row.name;
}

// Mixes both spellings of the scalar types, float32 with float and uint8 with uchar, and ends its
// lines in CR LF. The body begins right after the LF of "end_header". It has to be defined above
// kReadRows, whose initializer uses it through LittleFile().
const std::string kLittleHeader =
    "ply\r\nformat binary_little_endian 1.0\r\ncomment from a scanner\r\nobj_info anything\r\n"
    "element vertex 2\r\nproperty float32 x\r\nproperty float32 y\r\nproperty float32 z\r\n"
    "property float nx\r\nproperty float ny\r\nproperty float nz\r\nproperty uchar red\r\n"
    "property uint8 green\r\nproperty uchar blue\r\nelement face 2\r\n"
    "property list uchar int vertex_indices\r\nelement edge 1\r\nproperty int vertex1\r\n"
    "property int vertex2\r\nend_header\r\n";

// Two vertices of 27 bytes (six floats, three colour bytes), then two faces and an edge, 76 bytes
// in all. A reader that skipped the colours wrongly would find the second vertex in the wrong
// place.
std::string LittleFile() {
    Body b(false);
    b.Put(1.5f).Put(-2.0f).Put(0.25f).Put(0.0f).Put(0.0f).Put(1.0f);
    b.Put(uint8_t{255}).Put(uint8_t{10}).Put(uint8_t{0});
    b.Put(10.0f).Put(20.0f).Put(30.0f).Put(1.0f).Put(0.0f).Put(0.0f);
    b.Put(uint8_t{1}).Put(uint8_t{2}).Put(uint8_t{3});
    // A list is a one-byte count and then that many indices: 13 bytes for this face and a single
    // byte for the next. So the size of the face element is known only by walking through it.
    b.Put(uint8_t{3}).Put(int32_t{0}).Put(int32_t{1}).Put(int32_t{0});
    b.Put(uint8_t{0});  // a face without vertices
    b.Put(int32_t{0}).Put(int32_t{1});
    return kLittleHeader + b.text;
}

// Each vertex is 1 + 2 + 4 + 8 = 15 bytes, so the wider values lie at unaligned offsets.
// 4000000000 does not fit a signed 32-bit integer and would turn into -294967296 if read as one;
// -1e300 is beyond a float.
std::string BigFile() {
    Body b(true);
    b.Put(int8_t{-7}).Put(int16_t{-300}).Put(uint32_t{4000000000u}).Put(0.1);
    b.Put(int8_t{1}).Put(int16_t{32767}).Put(uint32_t{0}).Put(-1e300);
    return "ply\nformat binary_big_endian 1.0\nelement vertex 2\nproperty char intensity\n"
           "property short x\nproperty uint y\nproperty float64 z\nend_header\n" +
           b.text;
}

// In the first row the properties run z, red, x, y, so "3 255 1.5 2" is the point 1.5, 2, 3. Its
// second vertex is split over two lines, "-6 0" and "4 5": values are counted, not lines. The last
// row's final number touches the end-of-file byte and must still read as 6.
const ReadRow kReadRows[] = {
    {"AsciiInAnyOrderWithColoursAndFaces",
     "ply\nformat ascii 1.0\ncomment by hand\nelement vertex 2\nproperty float z\n"
     "property uchar red\nproperty double x\nproperty int y\nelement face 1\n"
     "property list uchar int vertex_indices\nend_header\n3 255 1.5 2\n-6 0\n4 5\n3 0 1 1\n",
     {{1.5, 2, 3}, {4, 5, -6}},
     {}},
    {"BinaryLittleEndianWithNormalsFacesAndEdges",
     LittleFile(),
     {{1.5, -2, 0.25}, {10, 20, 30}},
     {{0, 0, 1}, {1, 0, 0}}},
    {"BinaryBigEndianOfIntegerAndDoubleTypes",
     BigFile(),
     {{-300, 4000000000.0, 0.1}, {32767, 0, -1e300}},
     {}},
    {"AsciiEndingInTheEofMarkOfOlderSystems",
     "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\n"
     "property float z\nend_header\n1 2 3\n4 5 6\x1A",
     {{1, 2, 3}, {4, 5, 6}},
     {}},
};

class Reads : public testing::TestWithParam<ReadRow> {
protected:
    test::ScratchDir scratch;
    ScanPointSet points;
    test::RecordingFileUi ui;
};

// Compares with EXPECT_EQ, without tolerance, since the expected values are just what the file's
// types hold.
TEST_P(Reads, EveryPointExactlyAndNothingElse) {
    const ReadRow& row = GetParam();
    const std::string path = scratch.WriteFile("in.ply", row.file);
    ASSERT_EQ(ReadPLY({.path = path}, FileContext{points, ui}), 0) << ui.errors.front();
    // Stops here on a wrong count, because the loop below indexes the row's points by the set's
    // own count.
    ASSERT_EQ(points.PointCount, static_cast<int32_t>(row.points.size()));
    // Points of a set are numbered from 1, the row's from 0, hence p - 1 below.
    for (int32_t p = 1; p <= points.PointCount; ++p) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(points.ScanPoints(k, p), row.points[p - 1][k]) << p << " " << k;
            if (!row.normals.empty()) {
                // ScanVectors has six rows: 0 to 2 hold the position, 3 to 5 the direction.
                EXPECT_EQ((*points.ScanVectors)(k + 3, p), row.normals[p - 1][k]);
            }
        }
    }
    // Checked both ways: colours or other extra properties must not create directions either.
    EXPECT_EQ(points.ScanVectors.has_value(), !row.normals.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, Reads, testing::ValuesIn(kReadRows), test::RowName());

struct UnitsRow {
    std::string name;
    std::string comment;  // the header's units line, or ""
    bool fileInches;      // the request's answer for a file without one
    // The unit the points are to have once read, independent of the unit of the file.
    bool inchesWanted;
    double read;  // what 2 in the file becomes
    // Whether StatesUnits finds a unit in the file itself; false also for a unit it does not know.
    bool states;
};

void PrintTo(const UnitsRow& row, std::ostream* os) {
    *os << row.name;
}

class Units : public testing::TestWithParam<UnitsRow> {};

TEST_P(Units, ComeFromTheCommentElseFromTheRequest) {
    const UnitsRow& row = GetParam();
    test::ScratchDir scratch;
    const std::string path = scratch.WriteFile(
        "u.ply", "ply\nformat ascii 1.0\n" + row.comment +
                     "element vertex 1\nproperty float x\nproperty float y\nproperty float z\n"
                     "end_header\n2 0 0\n");
    ScanPointSet points;
    test::RecordingFileUi ui;
    ASSERT_EQ(
        ReadPLY({.path = path, .inchesWanted = row.inchesWanted, .fileInches = row.fileInches},
                FileContext{points, ui}),
        0);
    // Allows the few last-place units that a conversion such as 2 / 25.4 may lose to rounding.
    EXPECT_DOUBLE_EQ(points.ScanPoints(0, 1), row.read);
    EXPECT_EQ(StatesUnits(kPlyFormat, path), row.states);
}

// Where comment and request disagree, the comment wins: the metres row answers inches, yet 2
// becomes 2000 and not 50.8. The millimetre row would stay 2 if the answer counted, but becomes 2
// / 25.4. "Units INCH" shows that case does not matter.
INSTANTIATE_TEST_SUITE_P(
    Rows, Units,
    testing::Values(
        UnitsRow{"MetresToMillimetres", "comment units m\n", true, false, 2000, true},
        UnitsRow{"InchToMillimetres", "comment Units INCH\n", false, false, 50.8, true},
        UnitsRow{"MillimetresToInches", "comment units mm\n", true, true, 2 / 25.4, true},
        UnitsRow{"NoneTakesTheAnswer", "", true, false, 50.8, false},
        UnitsRow{"AnUnknownUnitIsNone", "comment units furlong\n", false, false, 2, false}),
    test::RowName());

class Writes : public testing::Test {
protected:
    // Writes the fixture's points to out.ply and gives back the file's bytes. Every call replaces
    // the same file, which tests then read again by that name. It uses EXPECT_EQ because ASSERT_EQ
    // cannot be used in a function that returns a value.
    std::string Written(bool textForm, bool inches = false) {
        const std::string path = scratch.PathOf("out.ply");
        EXPECT_EQ(WritePLY({.path = path, .inches = inches, .textForm = textForm},
                           FileContext{points, ui}),
                  0);
        return test::ReadFile(path);
    }
    void Add(double x, double y, double z) {
        const int32_t p = points.AddPoint();
        points.ScanPoints(0, p) = x;
        points.ScanPoints(1, p) = y;
        points.ScanPoints(2, p) = z;
    }
    test::ScratchDir scratch;
    ScanPointSet points;
    test::RecordingFileUi ui;
};

// The request for inches changes the units comment alone: 1.5 is still written as 1.5, not divided
// by 25.4.
TEST_F(Writes, BinaryLittleEndianDoublesAfterAHeaderNamingUnitsAndProgram) {
    Add(1.5, -2, 0.1);
    Body body(false);
    body.Put(1.5).Put(-2.0).Put(0.1);
    EXPECT_EQ(Written(false, true),
              "ply\nformat binary_little_endian 1.0\ncomment units inch\n"
              "comment generated by the Tervane scan-data commands\nelement vertex 1\n"
              "property double x\nproperty double y\nproperty double z\nend_header\n" +
                  body.text);
}

// The text form writes the shortest text that reads back as the same double.
TEST_F(Writes, TextFormReadsBackToTheBit) {
    // Values that go wrong easily: fractions without an exact binary form, a negative zero, the
    // smallest subnormal and the largest double.
    const double awkward[] = {
        0.1, 1.0 / 3, -0.0, 5e-324, std::numeric_limits<double>::max(), 123456789.123456789};
    for (const double v : awkward) {
        Add(v, -v, v / 7);
    }
    const std::string text = Written(true);
    EXPECT_NE(text.find("format ascii 1.0\ncomment units mm\n"), std::string::npos);
    // The first point, 0.1, -0.1 and 0.1 / 7, pins the text itself; a longer form such as
    // 0.10000000000000001 would read back equally well but fail here.
    EXPECT_NE(text.find("end_header\n0.1 -0.1 0.014285714285714287\n"), std::string::npos) << text;
    ScanPointSet back;
    ASSERT_EQ(ReadPLY({.path = scratch.PathOf("out.ply")}, FileContext{back, ui}), 0)
        << ui.errors.front();
    ASSERT_EQ(back.PointCount, points.PointCount);
    for (int32_t p = 1; p <= back.PointCount; ++p) {
        for (int k = 0; k < 3; ++k) {
            // Compares bits because == takes -0.0 and 0.0 as equal and would miss a lost sign.
            EXPECT_EQ(std::bit_cast<uint64_t>(back.ScanPoints(k, p)),
                      std::bit_cast<uint64_t>(points.ScanPoints(k, p)));
        }
    }
}

// A direction that is no finite number is refused, and nothing is written.
TEST_F(Writes, NoNumberThatCannotBeReadBack) {
    for (int32_t p = 1; p <= 2; ++p) {
        points.AddVectorPoint();
        // The inner assignment sets the coordinate in ScanPoints and in rows 0 to 2 of ScanVectors
        // together; the direction rows become 0. Point 1 thus has a zero direction, which is
        // accepted: the report below names point 2.
        for (int k = 0; k < 6; ++k) {
            (*points.ScanVectors)(k, p) = k < 3 ? points.ScanPoints(k, p) = p : 0;
        }
    }
    (*points.ScanVectors)(4, 2) = std::numeric_limits<double>::quiet_NaN();
    const std::string path = scratch.PathOf("nan.ply");
    for (const bool textForm : {false, true}) {
        // Clears the errors of the previous form, as the list is compared whole and must hold
        // exactly one.
        ui = {};
        EXPECT_EQ(WritePLY({.path = path, .textForm = textForm}, FileContext{points, ui}), -1);
        EXPECT_EQ(ui.errors, std::vector<std::string>{
                                 "WritePLY: 1003 - Point 2 holds a direction that is no finite "
                                 "number, nan; nothing written to " +
                                 path});
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

// Directions read from a Target file are written as normals and read back as directions; a
// set without directions writes none.
TEST_F(Writes, NormalsFromATargetFileTravelThroughPly) {
    const std::string target = scratch.WriteFile("t.trg", "MM\r\n1,2,3,0,0,1\r\n4,5,6,0,1,0\r\n");
    ASSERT_EQ(ReadTARGET({.path = target}, FileContext{points, ui}), 0);
    for (const bool textForm : {false, true}) {
        const std::string written = Written(textForm);
        // The normals are the last properties, directly before the end of the header.
        EXPECT_NE(written.find("property double nz\nend_header\n"), std::string::npos);
        ScanPointSet back;
        ASSERT_EQ(ReadPLY({.path = scratch.PathOf("out.ply")}, FileContext{back, ui}), 0);
        ASSERT_TRUE(back.ScanVectors);
        // Looks at the second point, 4, 5, 6 with direction 0, 1, 0, which differs from the first
        // in every coordinate.
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ((*back.ScanVectors)(k, 2), (*points.ScanVectors)(k, 2));
        }
    }
    // A fresh set is needed to be rid of the directions read from the Target file.
    points = ScanPointSet{};
    Add(1, 2, 3);
    // The search covers the binary body too; the doubles 1, 2 and 3 contain no bytes that spell
    // "nx".
    EXPECT_EQ(Written(false).find("nx"), std::string::npos);
}

// Reports after "ReadPLY: ".
using BadRow = test::BadFile;

// Twelve bytes a vertex in a binary body and three lines in the header, on which the places
// expected below depend. Must stay above kBadRows, which is built from it.
const std::string kXyz = "property float x\nproperty float y\nproperty float z\n";

// Header and ASCII errors give a line, binary body errors a byte offset from the start of the
// file. A bad binary number is placed at the start of its vertex: in BinaryInfinity the header
// takes 115 bytes and the report says 115, though the infinity is y, at 119. In
// TruncatedBodyInAList the place is the file's end: 169 bytes of header, 12 of vertex, the count 3
// and 5 of the 12 index bytes make 187. Changing a header's text therefore moves the expected
// numbers. The count 2 to the 63rd is one more than a signed 64-bit integer holds.
const BadRow kBadRows[] = {
    {"NotAPlyFile", "x,y,z\n1,2,3\n",
     "1008 - Not a PLY file: its first line is not \"ply\" (line 1) in FILE"},
    {"HeaderWithoutEnd", "ply\nformat ascii 1.0\nelement vertex 1\n" + kXyz,
     "1009 - The PLY header ends without \"end_header\" (line 6) in FILE"},
    {"NoFormatLine", "ply\nelement vertex 1\n" + kXyz + "end_header\n1 2 3\n",
     "1009 - The PLY header has no format line (line 6) in FILE"},
    {"UnknownType", "ply\nformat ascii 1.0\nelement vertex 1\nproperty float128 x\n",
     "1008 - Unknown property type \"float128\" in the PLY header (line 4) in FILE"},
    {"UnknownEncoding", "ply\nformat binary_middle_endian 1.0\n",
     "1008 - Unknown PLY format \"binary_middle_endian\" (line 2) in FILE"},
    {"VertexCountOf2To63",
     "ply\nformat binary_little_endian 1.0\nelement vertex 9223372036854775808\n" + kXyz +
         "end_header\n" + std::string(12, '\0'),
     "1002 - The PLY header declares 9223372036854775808 vertex elements; the 12 bytes after "
     "it hold fewer (line 3) in FILE"},
    {"TruncatedBodyInAList",
     "ply\nformat binary_little_endian 1.0\nelement vertex 1\n" + kXyz +
         "element face 1\nproperty list uchar int vertex_indices\nend_header\n" +
         std::string(12, '\0') + "\x03" + std::string(5, '\0'),
     "1002 - Unexpected end of file inside face 1 (byte 187) in FILE"},
    {"MoreBytesThanDeclared",
     "ply\nformat binary_little_endian 1.0\nelement vertex 1\n" + kXyz + "end_header\n" +
         std::string(13, '\0'),
     "1011 - More bytes than the PLY header declares (byte 127) in FILE"},
    {"MoreAsciiValuesThanDeclared",
     "ply\nformat ascii 1.0\nelement vertex 1\n" + kXyz + "end_header\n1 2 3\n4 5 6\n",
     "1011 - More values than the PLY header declares: \"4\" (line 9) in FILE"},
    {"VertexWithoutZ",
     "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
     "end_header\n1 2\n",
     "1009 - The PLY vertex element has no x, y and z (line 3) in FILE"},
    {"BinaryInfinity",
     "ply\nformat binary_little_endian 1.0\nelement vertex 1\n" + kXyz + "end_header\n" +
         Body(false).Put(1.0f).Put(std::numeric_limits<float>::infinity()).Put(0.0f).text,
     "1003 - Number out of range: \"inf\" (byte 115) in FILE"},
    {"BinaryNanNormal",
     "ply\nformat binary_little_endian 1.0\nelement vertex 1\n" + kXyz +
         "property float nx\nproperty float ny\nproperty float nz\nend_header\n" +
         Body(false)
             .Put(1.0f)
             .Put(2.0f)
             .Put(3.0f)
             .Put(0.0f)
             .Put(std::numeric_limits<float>::quiet_NaN())
             .Put(1.0f)
             .text,
     "1003 - Number out of range: \"nan\" (byte 169) in FILE"},
    {"AsciiUcharOf300",
     "ply\nformat ascii 1.0\nelement vertex 1\n" + kXyz +
         "property uchar red\nend_header\n1 2 3 300\n",
     "1003 - Not a value of the type uchar: \"300\" (line 9) in FILE"},
    {"AsciiIntOfOneAndAHalf",
     "ply\nformat ascii 1.0\nelement vertex 1\nproperty int x\nproperty int y\n"
     "property int z\nend_header\n1 2.5 3\n",
     "1003 - Not a value of the type int: \"2.5\" (line 8) in FILE"},
    {"AsciiListCountBeyondItsType",
     "ply\nformat ascii 1.0\nelement vertex 1\n" + kXyz +
         "element face 1\nproperty list uchar int vertex_indices\nend_header\n1 2 3\n256\n",
     "1003 - Not a value of the type uchar: \"256\" (line 11) in FILE"},
};

class Refuses : public testing::TestWithParam<BadRow> {};

// The prefix is passed apart from the rows, so each row holds just the code, the message and the
// place.
TEST_P(Refuses, WithTheFileAndThePlace) {
    test::ExpectRefused(ReadPLY, "ReadPLY: ", "bad.ply", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, Refuses, testing::ValuesIn(kBadRows), test::RowName());

}  // namespace
}  // namespace tervane
