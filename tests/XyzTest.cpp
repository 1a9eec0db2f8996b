// Text point clouds: the layouts other software writes (separators, headers of column names,
// a PTS point count, extra columns), what is left out and named, the writer's exact bytes, and
// files that are ambiguous or bad refused with their line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BadInput.h"
#include "PointSet.h"
#include "RecordingFileUi.h"
#include "RowName.h"
#include "ScratchDir.h"
#include "Xyz.h"

namespace tervane {
namespace {

using Triples = std::vector<std::array<double, 3>>;

// One text file and what reading it must give. Values are compared exactly, so the reader's number
// parsing has to give the same double as the compiler does for the literal in the row.
struct ReadRow {
    std::string name;
    std::string file;
    Triples points;
    Triples directions;                // empty: the set has none
    // In file order. A column with a header name is listed by that name, one without by its place
    // in the line counted from 1: "1 2 3 7" leaves out "4".
    std::vector<std::string> leftOut;  // the columns named as left out
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadRow. Without it a failing row would be printed as raw bytes.
void PrintTo(const ReadRow& row, std::ostream* os) {
    *os << row.name;
}

// With a header the names decide, not the places: under "z;Y;x;i;J;k" the line "3;2;1;0;1;0" is
// the point 1, 2, 3 with direction 0, 1, 0. Without one, the first three values are x, y and z,
// and exactly six values make the last three a direction, as in 0.6, 0.8, 0 of length 1. Four or
// seven values give no direction, and what follows z is left out.
const ReadRow kReadRows[] = {
    {"Blanks", "1.5 -2 3\n4 5 6\n", {{1.5, -2, 3}, {4, 5, 6}}, {}, {}},
    {"TabsAndRunsOfBlanksCrLf",
     "\t1.5\t -2   3 \r\n\r\n4 5 6\r\n",
     {{1.5, -2, 3}, {4, 5, 6}},
     {},
     {}},
    {"Commas", "1.5, -2, 3\n4,5,6\n", {{1.5, -2, 3}, {4, 5, 6}}, {}, {}},
    {"Semicolons", "1.5;-2;3\n4;5;6\n", {{1.5, -2, 3}, {4, 5, 6}}, {}, {}},
    {"SixValuesADirection",
     "1 2 3 0 0 1\n4 5 6 0.6 0.8 0\n",
     {{1, 2, 3}, {4, 5, 6}},
     {{0, 0, 1}, {0.6, 0.8, 0}},
     {}},
    {"CloudCompareHeader",
     "//X Y Z R G B Nx Ny Nz\n1 2 3 255 0 0 0 0 1\n",
     {{1, 2, 3}},
     {{0, 0, 1}},
     {"R", "G", "B"}},
    {"HeaderInAnyOrderAndCase", "z;Y;x;i;J;k\n3;2;1;0;1;0\n", {{1, 2, 3}}, {{0, 1, 0}}, {}},
    {"HeaderWithoutDirections", "x y z intensity\n1 2 3 0.5\n", {{1, 2, 3}}, {}, {"intensity"}},
    {"PtsCountAndIntensityAndColours",
     "2\n1 2 3 -1024 255 255 255\n4 5 6 12 0 0 0\n",
     {{1, 2, 3}, {4, 5, 6}},
     {},
     {"4", "5", "6", "7"}},
    {"HeaderThenCountAsCloudCompareWrites",
     "//X,Y,Z\n2\n1,2,3\n4,5,6\n",
     {{1, 2, 3}, {4, 5, 6}},
     {},
     {}},
    {"FourValuesTheLastLeftOut", "1 2 3 7\n", {{1, 2, 3}}, {}, {"4"}},
    {"LongLinesBeyondWhatAThreadKeeps",
     "x y z a b c d e f g h i2 nx ny nz\n1 2 3 0 0 0 0 0 0 0 0 0 1 0 0\n",
     {{1, 2, 3}},
     {{1, 0, 0}},
     {"a", "b", "c", "d", "e", "f", "g", "h", "i2"}},
};

class Reads : public testing::TestWithParam<ReadRow> {};

TEST_P(Reads, ThePointsTheirDirectionsAndWhatIsLeftOut) {
    const ReadRow& row = GetParam();
    test::ScratchDir scratch;
    // Rows that begin with a point count use this .xyz name too, so the reader has to recognise
    // the count from the content and not from the extension.
    const std::string path = scratch.WriteFile("cloud.xyz", row.file);
    ScanPointSet points;
    test::RecordingFileUi ui;
    LeftOut leftOut;
    ASSERT_EQ(ReadXYZ({.path = path, .leftOut = &leftOut}, FileContext{points, ui}), 0)
        << (ui.errors.empty() ? "" : ui.errors.back());
    // Stops the test on a wrong count, because the loop below uses the point's number to index the
    // row's expected points.
    ASSERT_EQ(points.PointCount, static_cast<int32_t>(row.points.size()));
    // Points are numbered from 1 in the set and from 0 in the row, hence p - 1.
    for (int32_t p = 1; p <= points.PointCount; ++p) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(points.ScanPoints(k, p), row.points[p - 1][k]) << p << " " << k;
            if (!row.directions.empty()) {
                EXPECT_EQ((*points.ScanVectors)(k + 3, p), row.directions[p - 1][k]);
            }
        }
    }
    // Checked for rows without directions too: colours or an intensity must not turn up as a
    // direction.
    EXPECT_EQ(points.ScanVectors.has_value(), !row.directions.empty());
    EXPECT_EQ(leftOut.columns, row.leftOut);
}

INSTANTIATE_TEST_SUITE_P(Rows, Reads, testing::ValuesIn(kReadRows), test::RowName());

// Reports after "ReadXYZ: ".
using BadRow = test::BadFile;

// The length quoted for 255, 128, 0 is the square root of 65025 + 16384 = 81409. In "1,5;2,5;3,5"
// the semicolon separates, so "1,5" stays whole and fails as a number. Two commas in a row enclose
// an empty field, whereas a run of blanks counts as one separator. A wrong point count shows only
// once the points have been read, so it is reported at the last line, 3, and not at the line that
// states it.
const BadRow kBadRows[] = {
    // Six values without names could be colours: refused, not read as normals.
    {"ColoursWhereADirectionWouldBe", "1 2 3 255 128 0\n",
     "1011 - Values 4 to 6 of the line are no direction (their length is 285.32262440963217); "
     "a first line of column names (x y z nx ny nz, or x y z r g b) says what they are (line 1) "
     "in FILE"},
    {"NoDirectionAtAll", "1 2 3 0 0 0\n",
     "1011 - Values 4 to 6 of the line are no direction (their length is 0); a first line of "
     "column names (x y z nx ny nz, or x y z r g b) says what they are (line 1) in FILE"},
    {"PtsCountThatIsNotThePoints", "3\n1 2 3\n4 5 6\n",
     "1011 - The first line says the file holds 3 points; it holds 2 (line 3) in FILE"},
    {"SeparatorsThatChange", "1 2 3\n4,5,6\n",
     "1011 - The line separates its values otherwise than the lines before it (line 2) in FILE"},
    {"DecimalCommas", "1,5;2,5;3,5\n", "1001 - Not a number: \"1,5\" (line 1) in FILE"},
    {"TwoValues", "1 2\n",
     "1011 - The line holds 2 values; a point cloud's line holds x y z, then maybe more values "
     "(line 1) in FILE"},
    {"MoreValuesThanALineHolds",
     [] {
         std::string line;
         // Any number above the limit of 64 would do; 70 passes it clearly.
         for (int i = 0; i < 70; ++i) {
             line += "1 ";
         }
         return line + "\n";
     }(),
     "1011 - The line holds more than 64 values; a point cloud's line holds x y z, then maybe "
     "more values (line 1) in FILE"},
    {"AShorterLine", "1 2 3 4\n5 6 7\n",
     "1011 - The line holds 3 values; the lines of this file hold 4 (line 2) in FILE"},
    {"HeaderWithoutZ", "x y intensity\n1 2 3\n",
     "1009 - The header names no x, y and z columns (line 1) in FILE"},
    {"HeaderWithHalfADirection", "x y z nx ny\n1 2 3 0 1\n",
     "1009 - The header names some of x, y, z, nx, ny and nz, not all (line 1) in FILE"},
    {"HeaderNamingXTwice", "x y z x\n1 2 3 4\n",
     "0 - The header names the column \"x\" twice (line 1) in FILE"},
    {"ASpreadsheetRenamed", std::string("PK\x03\x04\x14\x00", 6),
     "1008 - Binary data, not text: \"PK\\x03\\x04\\x14\\x00\" (line 1) in FILE"},
    {"EmptyField", "1,,3\n", "1001 - Not a number: \"\" (line 1) in FILE"},
    {"HeaderOnly", "//X Y Z\n", "1012 - No point found in FILE: is it an XYZ file?"},
};

class Refuses : public testing::TestWithParam<BadRow> {};

TEST_P(Refuses, WithTheFileAndTheLine) {
    test::ExpectRefused(ReadXYZ, "ReadXYZ: ", "bad.xyz", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, Refuses, testing::ValuesIn(kBadRows), test::RowName());

// The writer's bytes: no header, the shortest exact text, directions where the set has them,
// the count first in a PTS file; what it writes reads back to the bit.
TEST(XyzWriter, WritesTheShortestExactTextAndReadsItBack) {
    test::ScratchDir scratch;
    test::RecordingFileUi ui;
    ScanPointSet points;
    const double tenth = 0.1;
    const double third = 1.0 / 3;
    // Values that test the number format: 1/3 needs sixteen digits to read back exactly, 1e21 is
    // written with an exponent, and 5e-324 is the smallest positive double.
    for (const auto& p : {std::array<double, 6>{tenth, -2, 1e-300, 0, 0, 1},
                          std::array<double, 6>{third, 1e21, 5e-324, 0.6, 0.8, 0}}) {
        const int32_t point = points.AddVectorPoint();
        for (int k = 0; k < 3; ++k) {
            points.ScanPoints(k, point) = p[static_cast<size_t>(k)];
        }
        // ScanVectors holds all six values of a point, the position in 0 to 2 and the direction in
        // 3 to 5, so the position is stored here as well as in ScanPoints and the two must agree.
        for (int k = 0; k < 6; ++k) {
            (*points.ScanVectors)(k, point) = p[static_cast<size_t>(k)];
        }
    }
    const std::string xyz = scratch.PathOf("out.xyz");
    ASSERT_EQ(WriteXYZ({.path = xyz}, FileContext{points, ui}), 0);
    EXPECT_EQ(test::ReadFile(xyz),
              "0.1 -2 1e-300 0 0 1\n0.3333333333333333 1e+21 5e-324 0.6 0.8 0\n");
    const std::string pts = scratch.PathOf("out.pts");
    // Without vectors the same points are written with three values a line. The .pts name is what
    // brings the count line "2" in front.
    points.ScanVectors.reset();
    ASSERT_EQ(WriteXYZ({.path = pts}, FileContext{points, ui}), 0);
    EXPECT_EQ(test::ReadFile(pts), "2\n0.1 -2 1e-300\n0.3333333333333333 1e+21 5e-324\n");
    ScanPointSet back;
    ASSERT_EQ(ReadXYZ({.path = pts}, FileContext{back, ui}), 0);
    ASSERT_EQ(back.PointCount, 2);
    for (int k = 0; k < 3; ++k) {
        // The second point holds the harder values. Exact equality is meant: a digit too few in
        // the text would give a neighbouring double.
        EXPECT_EQ(back.ScanPoints(k, 2), points.ScanPoints(k, 2));
    }
    // This is y of the second point, so the writer meets a valid point before the one it must
    // refuse. The path is that of the first write, where a file already exists.
    points.ScanPoints(1, 2) = std::numeric_limits<double>::infinity();
    EXPECT_EQ(WriteXYZ({.path = xyz}, FileContext{points, ui}), -1);
    EXPECT_EQ(test::ReadFile(xyz).substr(0, 4), "0.1 ") << "the earlier file stays";
}

}  // namespace
}  // namespace tervane
