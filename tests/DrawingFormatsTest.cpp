// DXF, CADL and NC files: the writers' layouts, and the readers on files as CAD programs and
// machine controls write them.
#include <gtest/gtest.h>

#include <clocale>
#include <span>

#include "BadInput.h"
#include "Cadl.h"
#include "Dxf.h"
#include "Ncc.h"
#include "PointSet.h"
#include "RecordingFileUi.h"
#include "ScratchDir.h"

namespace tervane {
namespace {

using Xyz = std::array<double, 3>;

using BadCase = test::BadFile;  // reports with the reader's name

using Reader = ReaderFunction;

// GoogleTest builds a new fixture for each TEST_F, so tests share no points or reports. Within one
// test they do carry over from case to case, which is why the loops below reset ui before they
// read again.
class Drawing : public testing::Test {
protected:
    // Copies the set out as a vector so that a test can compare count, order and coordinates in
    // one go. Points are numbered from 1 up to and including PointCount, with the axis as the
    // first index; an empty set gives an empty vector.
    std::vector<Xyz> Points() const {
        std::vector<Xyz> all;
        for (int32_t p = 1; p <= points.PointCount; ++p) {
            all.push_back(
                {points.ScanPoints(0, p), points.ScanPoints(1, p), points.ScanPoints(2, p)});
        }
        return all;
    }
    // Gives the newest report, or an empty string if none was made, so it can be streamed into a
    // failed assertion without checking first.
    std::string LastError() const { return ui.errors.empty() ? "" : ui.errors.back(); }
    // Each file fails the read with exactly its report.
    void ExpectFaults(Reader read, const std::string& name, std::span<const BadCase> cases) {
        // The trace adds the case's name to a failure, since the cases share one call. FILE in an
        // expected report stands where the path of the file comes, as the CADL test that spells
        // its path out shows.
        for (const BadCase& c : cases) {
            SCOPED_TRACE(c.name);
            test::ExpectRefused(read, "", name, c, &points);
        }
    }

    test::ScratchDir scratch;
    ScanPointSet points;
    test::RecordingFileUi ui;
};

// Group code and value pairs as lines, CR LF after each.
std::string Pairs(std::initializer_list<const char*> lines) {
    // Takes a flat list and does not check that codes and values pair up; the case with an odd
    // number of lines depends on that. A value must not hold a NUL, because each line is read as a
    // C string.
    std::string text;
    for (const char* line : lines) {
        text += std::string(line) + "\r\n";
    }
    return text;
}

TEST_F(Drawing, DxfWrittenLineForLine) {
    // The second point tests the rounding to ten decimals. -1e-12 has to come out as zero without
    // a minus sign, and 123456789.123456789 shows the digits of the nearest double, hence the 7910
    // at its end.
    test::SetPoints(points, {{1.5, -0.25, 0}, {-1e-12, 123456789.123456789, 2}});
    const std::string path = scratch.PathOf("out.dxf");
    ASSERT_EQ(WriteDXF({.path = path}, FileContext{points, ui}), 0);
    // These four pairs come before the coordinates of both points, so the loop below repeats them
    // and adds only the pairs 10, 20 and 30.
    const char* point[] = {"  0", "POINT", "  8", "LEVEL_1", "  6", "CONTINUOUS", " 62", "3"};
    std::string expected = Pairs({"  0", "SECTION", "  2", "ENTITIES"});
    const std::array<const char*, 3> values[] = {
        {"1.5000000000", "-0.2500000000", "0.0000000000"},
        {"0.0000000000", "123456789.1234567910", "2.0000000000"}};
    for (const auto& v : values) {
        for (const char* line : point) {
            expected += std::string(line) + "\r\n";
        }
        expected += Pairs({" 10", v[0], " 20", v[1], " 30", v[2]});
    }
    expected += Pairs({"  0", "ENDSEC", "  0", "EOF"});
    EXPECT_EQ(test::ReadFile(path), expected);

    // An empty set is no failure: the writer still returns 0 and leaves a complete file, with the
    // section opened and closed and nothing in between. The same path is used again, so the
    // earlier content has to be gone.
    test::SetPoints(points, {});
    ASSERT_EQ(WriteDXF({.path = path}, FileContext{points, ui}), 0);
    EXPECT_EQ(test::ReadFile(path),
              Pairs({"  0", "SECTION", "  2", "ENTITIES", "  0", "ENDSEC", "  0", "EOF"}));
}

struct DxfCase {
    const char* name;
    std::string file;
    // The full expected content of the set after the read, in file order.
    std::vector<Xyz> points;
};

const std::string kEntities = Pairs({"  0", "SECTION", "  2", "ENTITIES"});
const std::string kEnd = Pairs({"  0", "ENDSEC", "  0", "EOF"});
// Opens the section but does not close it: a case that uses it has to add its own ENDBLK and
// ENDSEC before kEntities follows.
const std::string kBlocks = Pairs({"  0", "SECTION", "  2", "BLOCKS"});

TEST_F(Drawing, DxfGivesExactlyThePointsOfTheDrawing) {
    // A POINT without code 30 gets z = 0, not the z of the point before it: the third point
    // follows one with z = 6 and still reads as {7, 8, 0}. An entity with 67 set to 1 is left out,
    // while 67 set to 0 counts as if the code were absent.
    const DxfCase cases[] = {
        {"handle 30 before the owner code 330",
         kEntities +
             Pairs({"  0", "POINT", "  5", "30", "330", "1F", "100", "AcDbEntity", "  8", "0",
                    " 10", "1.5", " 20", "2.5", " 30", "3.5"}) +
             kEnd,
         {{1.5, 2.5, 3.5}}},
        {"a layer and a LINE named like a point",
         kEntities + Pairs({"  0", "LINE",  "  8", "POINT", " 10", "9", " 20", "9",
                            " 30", "9",     " 11", "8",     " 21", "8", " 31", "8",
                            "  0", "POINT", " 10", "1",     " 20", "1", " 30", "1"}) +
             kEnd,
         {{1, 1, 1}}},
        {"two-dimensional points, the last one at the end",
         kEntities +
             Pairs({"  0", "POINT", " 10", "1", " 20", "2",     "  0", "POINT", " 10", "4",
                    " 20", "5",     " 30", "6", "  0", "POINT", " 10", "7",     " 20", "8"}) +
             kEnd,
         {{1, 2, 0}, {4, 5, 6}, {7, 8, 0}}},
        {"block definitions and paper space are not the drawing",
         Pairs({"  0", "SECTION", "  2",   "BLOCKS", "  0", "BLOCK", "  2",
                "B",   "  0",     "POINT", " 10",    "1",   " 20",   "1",
                " 30", "1",       "  0",   "ENDBLK", "  0", "ENDSEC"}) +
             kEntities + Pairs({"  0", "POINT", " 67", "1", " 10", "2", " 20", "2", " 30", "2",
                                "  0", "POINT", " 67", "0", " 10", "3", " 20", "3", " 30", "3"}) +
             kEnd,
         {{3, 3, 3}}},
        {"lower case, blanks around codes and values, CR line ends",
         "0\rsection\r2\rentities\r  0\r point \r  10 \r 1.25 \r20\r-2\r30\r1e2\r0\rendsec\r"
         "0\reof\r",
         {{1.25, -2, 100}}},
        {"a byte-order mark, LF line ends and no EOF marker",
         "\xEF\xBB\xBF  0\nSECTION\n  2\nENTITIES\n  0\nPOINT\n 10\n1\n 20\n2\n 30\n3\n  0\n"
         "ENDSEC\n",
         {{1, 2, 3}}},
    };
    for (const DxfCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the reports of the case before, so that LastError speaks of this one.
        ui = {};
        EXPECT_EQ(ReadDXF({.path = scratch.WriteFile("in.dxf", c.file)}, FileContext{points, ui}),
                  0)
            << LastError();
        // The set still holds the previous case's points when the read starts, so equality also
        // shows that a read without append replaces them.
        EXPECT_EQ(Points(), c.points);
    }
}

TEST_F(Drawing, DxfFaultsAreReportedWithTheirLine) {
    const BadCase cases[] = {
        {"a POINT without Y", kEntities + Pairs({"  0", "POINT", " 10", "1", "  0", "ENDSEC"}),
         "ReadDXF: 1009 - POINT without its X or Y (line 5) in FILE"},
        {"an empty value", kEntities + Pairs({"  0", "POINT", " 10", ""}) + kEnd,
         "ReadDXF: 1001 - Not a number: \"\" (line 8) in FILE"},
        {"nan", kEntities + Pairs({"  0", "POINT", " 10", "nan"}) + kEnd,
         "ReadDXF: 1001 - Not a number: \"nan\" (line 8) in FILE"},
        {"an odd number of lines", kEntities + Pairs({"  0", "POINT", " 10"}),
         "ReadDXF: 1002 - Unexpected end of file: no value after the group code (line 7) in "
         "FILE"},
        {"a group code that is no number", Pairs({"  0", "SECTION", "x2", "ENTITIES"}),
         "ReadDXF: 1001 - Not a group code: \"x2\" (line 3) in FILE"},
        {"binary DXF", std::string("AutoCAD Binary DXF\r\n\x1a\0\x00\x00", 24),
         "ReadDXF: 1008 - Binary DXF files are not read (line 1) in FILE"},
        // A drawing that shows no point is no scan, whatever its block definitions hold.
        {"no point in model space",
         kBlocks +
             Pairs({"  0", "BLOCK", "  2", "B", " 10", "0", " 20", "0", "  0", "POINT", " 10", "1",
                    " 20", "1", "  0", "ENDBLK", "  0", "ENDSEC"}) +
             kEntities +
             Pairs({"  0", "LINE", " 10", "0", " 20", "0", " 11", "1", " 21", "1", "  0", "POINT",
                    " 67", "1", " 10", "2", " 20", "2"}) +
             kEnd,
         "ReadDXF: 1012 - No POINT entities in model space in FILE"},
        {"an insert of a block not defined",
         kEntities + Pairs({"  0", "INSERT", "  2", "GHOST", " 10", "0", " 20", "0"}) + kEnd,
         "ReadDXF: 1009 - INSERT of a block that is not defined: \"GHOST\" (line 5) in FILE"},
        {"a block that inserts itself",
         kBlocks +
             Pairs({"  0", "BLOCK", "  2", "LOOP", "  0", "POINT", " 10", "1", " 20", "1", "  0",
                    "INSERT", "  2", "LOOP", "  0", "ENDBLK", "  0", "ENDSEC"}) +
             kEntities + Pairs({"  0", "INSERT", "  2", "loop"}) + kEnd,
         "ReadDXF: 0 - Blocks nested more than 32 deep: a block that inserts itself, \"LOOP\" "
         "(line 15) in FILE"},
        {"a grid of more points than any scan",
         kBlocks +
             Pairs({"  0", "BLOCK", "  2", "P", "  0", "POINT", " 10", "1", " 20", "1", "  0",
                    "ENDBLK", "  0", "ENDSEC"}) +
             kEntities +
             Pairs({"  0", "INSERT", "  2", "P", " 70", "32767", " 71", "32767", " 44", "1", " 45",
                    "1"}) +
             kEnd,
         "ReadDXF: 1007 - The block references place more than 50000000 points (line 23) in "
         "FILE"},
        {"a drawing unit the table does not have",
         Pairs({"  0", "SECTION", "  2", "HEADER", "  9", "$INSUNITS", " 70", "99", "  0",
                "ENDSEC"}) +
             kEntities + Pairs({"  0", "POINT", " 10", "1", " 20", "2"}) + kEnd,
         "ReadDXF: 1008 - A drawing unit ($INSUNITS) the reader does not know: 99 (line 8) in "
         "FILE"},
        {"the drawing's units after its points",
         kEntities + Pairs({"  0", "POINT", " 10", "1", " 20", "2", "  0", "ENDSEC"}) +
             Pairs({"  0", "SECTION", "  2", "HEADER", "  9", "$INSUNITS", " 70", "6", "  0",
                    "ENDSEC", "  0", "EOF"}),
         "ReadDXF: 0 - The drawing's units ($INSUNITS) after its entities (line 20) in FILE"},
        {"a grid count no integer holds",
         kBlocks +
             Pairs({"  0", "BLOCK", "  2", "P", "  0", "POINT", " 10", "1", " 20", "1", "  0",
                    "ENDBLK", "  0", "ENDSEC"}) +
             kEntities + Pairs({"  0", "INSERT", "  2", "P", " 70", "3e9", " 71", "2"}) + kEnd,
         "ReadDXF: 1003 - A MINSERT count out of range: \"3e9\" (line 28) in FILE"},
        {"a grid count of 1e300",
         kBlocks +
             Pairs({"  0", "BLOCK", "  2", "P", "  0", "POINT", " 10", "1", " 20", "1", "  0",
                    "ENDBLK", "  0", "ENDSEC"}) +
             kEntities + Pairs({"  0", "INSERT", "  2", "P", " 71", "-1e300"}) + kEnd,
         "ReadDXF: 1003 - A MINSERT count out of range: \"-1e300\" (line 28) in FILE"},
    };
    ExpectFaults(ReadDXF, "bad.dxf", cases);
}

// Zero spacing stacks the cells of a grid: each place is taken once. The block's base point
// is what the insertion point stands for.
TEST_F(Drawing, DxfGridAndBasePoint) {
    // The block's base is (1, 1, 0) and its point (2, 1, 5), so the point lies (1, 0, 5) from the
    // base. Inserted at (10, 20) it lands on (11, 20, 5); the insert's missing Z counts as 0.
    // Codes 70 and 44 give 3 columns at spacing 0, 71 and 45 give 2 rows at spacing 7: six cells
    // but two places, y = 20 and y = 27.
    const std::string file = kBlocks +
                             Pairs({"  0", "BLOCK", "  2", "B",      " 10", "1",     " 20", "1",
                                    " 30", "0",     "  0", "POINT",  " 10", "2",     " 20", "1",
                                    " 30", "5",     "  0", "ENDBLK", "  0", "ENDSEC"}) +
                             kEntities +
                             Pairs({"  0", "INSERT", "  2", "B", " 10", "10", " 20", "20", " 70",
                                    "3", " 71", "2", " 44", "0", " 45", "7"}) +
                             kEnd;
    ASSERT_EQ(ReadDXF({.path = scratch.WriteFile("grid.dxf", file)}, FileContext{points, ui}), 0)
        << LastError();
    EXPECT_EQ(Points(), (std::vector<Xyz>{{11, 20, 5}, {11, 27, 5}}));
}

// A 1000 x 1000 grid of a block that holds a point and 10,000 inserts of an empty block: a
// million points, and the empty inserts walked once, not in every cell.
TEST_F(Drawing, DxfEmptyInsertsAreWalkedOnce) {
    std::string file =
        kBlocks + Pairs({"  0", "BLOCK", "  2", "EMPTY", "  0", "ENDBLK", "  0", "BLOCK", "  2",
                         "B", "  0", "POINT", " 10", "1", " 20", "2"});
    // Walking these in each of the million cells would take 10,000,000,000 steps for the same
    // points. The result would not differ, only the time the test takes.
    for (int i = 0; i < 10'000; ++i) {
        file += Pairs({"  0", "INSERT", "  2", "EMPTY"});
    }
    file += Pairs({"  0", "ENDBLK", "  0", "ENDSEC"}) + kEntities +
            Pairs({"  0", "INSERT", "  2", "B", " 70", "1000", " 71", "1000", " 44", "10", " 45",
                   "10"}) +
            kEnd;
    ASSERT_EQ(ReadDXF({.path = scratch.WriteFile("grid.dxf", file)}, FileContext{points, ui}), 0)
        << LastError();
    // An ASSERT, since back() on an empty vector below would be undefined. A million is also well
    // under the limit of 50,000,000 points, so the grid must not be refused.
    ASSERT_EQ(points.PointCount, 1'000'000);
    // The last cell is 999 steps of 10 from the first on both axes: 1 + 9990 = 9991 and 2 + 9990 =
    // 9992. It is the last one whether rows or columns are run through first.
    EXPECT_EQ(Points().back(), (Xyz{9991, 9992, 0}));
}

TEST_F(Drawing, CadlWrittenAsCommands) {
    // The values show the number layout: a number that is not negative gets a blank where the
    // minus sign would stand, hence the two blanks before 1.5 and none before -2. Very small and
    // very large values take an exponent with a sign and at least two digits.
    test::SetPoints(points, {{1.5, -2, 0}, {-1e-7, 1e20, 3}});
    const std::string path = scratch.PathOf("out.cdl");
    ASSERT_EQ(WriteCADL({.path = path}, FileContext{points, ui}), 0);
    EXPECT_EQ(test::ReadFile(path),
              "int TXTINFO[0], DIMINFO[0], ENTATT[0]\r\n\r\n"
              "POINT  1.5,-2, 0, 1, 1, 0, 0, 1\r\n"
              "POINT -1E-07, 1E+20, 3, 1, 1, 0, 0, 1\r\n");
    // Without points the declaration and its blank line are still written.
    test::SetPoints(points, {});
    ASSERT_EQ(WriteCADL({.path = path}, FileContext{points, ui}), 0);
    EXPECT_EQ(test::ReadFile(path), "int TXTINFO[0], DIMINFO[0], ENTATT[0]\r\n\r\n");
}

TEST(ParseCadlPoint, ThePointCommandsFieldsOnly) {
    // An empty optional means the line must be refused. Two to nine fields are accepted: a missing
    // third gives z = 0, and fields four to nine are read past. A tenth field, an empty one or a
    // letter O in place of a zero refuses the line, and POINTS does not pass as POINT.
    const std::pair<const char*, std::optional<Xyz>> cases[] = {
        {"POINT  1.5,-2, 0, 1, 1, 0, 0, 1", Xyz{1.5, -2, 0}},
        {"POINT 1,2,3", Xyz{1, 2, 3}},
        {"POINT 1,2", Xyz{1, 2, 0}},
        {"  point 4 , 5 ,6", Xyz{4, 5, 6}},
        {"POINT 1,2,3,4,5,6,7,8,9", Xyz{1, 2, 3}},
        {"POINT 1,2,3,4,5,6,7,8,9,10", std::nullopt},
        {"POINT 5", std::nullopt},
        {"POINT 1,O,3", std::nullopt},
        {"POINT ,2,3", std::nullopt},
        {"CIRCLE 10,20,30,5", std::nullopt},
        {"LINE 10,20,30,40,50,60", std::nullopt},
        {"end of file", std::nullopt},
        {"POINTS 1,2,3", std::nullopt},
    };
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(line);
        // Starts from -1 so that a coordinate the parser failed to set shows up; for "POINT 1,2"
        // the z has to be written as 0, not left alone.
        Xyz xyz{-1, -1, -1};
        const bool point = ParseCadlPoint(line, xyz[0], xyz[1], xyz[2]);
        // Must stop the test on a mismatch, because the expected value is dereferenced below
        // whenever the parser says yes.
        ASSERT_EQ(point, expected.has_value());
        if (point) {
            EXPECT_EQ(xyz, *expected);
        }
    }
}

TEST_F(Drawing, CadlReadsItsPointCommands) {
    // No declaration: the first line is a point; comments and other commands are skipped.
    const std::string path = scratch.WriteFile(
        "in.cdl", "POINT 1,2,3\r\nend of file\r\n\r\nCIRCLE 10,20,30,5\r\n  Point 4,5,6\r\n");
    // With fileInches set, coordinates are multiplied by 25.4 on the way in, so 1 inch is stored
    // as 25.4 mm.
    ASSERT_EQ(ReadCADL({.path = path, .fileInches = true}, FileContext{points, ui}), 0)
        << LastError();
    EXPECT_EQ(Points(),
              (std::vector<Xyz>{{25.4, 2 * 25.4, 3 * 25.4}, {4 * 25.4, 5 * 25.4, 6 * 25.4}}));
    const std::string bad = scratch.WriteFile("bad.cdl", "int\r\n\r\nPOINT 1,2,3\r\nPOINT 5\r\n");
    EXPECT_EQ(ReadCADL({.path = bad}, FileContext{points, ui}), -1);
    EXPECT_EQ(LastError(), "ReadCADL: 1001 - Not a point: \"POINT 5\" (line 4) in " + bad);
    // A very long line must not flood the report. The quotation is cut after 40 characters, here
    // the 11 of "POINT 1,2,3" and 29 commas, and ends in three dots.
    const std::string commas =
        scratch.WriteFile("commas.cdl", "int\r\nPOINT 1,2,3" + std::string(100000, ',') + "\r\n");
    EXPECT_EQ(ReadCADL({.path = commas}, FileContext{points, ui}), -1);
    EXPECT_EQ(LastError(), "ReadCADL: 1001 - Not a point: \"POINT 1,2,3" + std::string(29, ',') +
                               "...\" (line 2) in " + commas);
}

// Files that are not what their name says: nothing is taken out of them in silence.
TEST_F(Drawing, CadlRefusesFilesOfOtherKinds) {
    // The CSV lines are skipped like unknown commands, and the read fails at the end because no
    // point was found. The executable does hold a POINT command, but its control bytes are refused
    // first. Its literal is split after \x7F, since the E of ELF is a hex digit and would join the
    // escape; the length of 20 keeps the NUL inside.
    const BadCase cases[] = {
        {"a CSV file", "1,2,3\r\n4,5,6\r\n",
         "ReadCADL: 1012 - No point found in FILE: is it a CADL file?"},
        {"an executable",
         std::string("\x7F"
                     "ELF\x02\x01\x01\0POINT 1,2,3\n",
                     20),
         "ReadCADL: 1008 - Binary data, not text: \"\\x7FELF\\x02\\x01\\x01\\x00POINT 1,2,3\" "
         "(line 1) in FILE"},
    };
    ExpectFaults(ReadCADL, "other.cdl", cases);
}

TEST_F(Drawing, NcWrittenWithFourDecimals) {
    // Covers the short number form: zeros before and after the point are dropped but the point
    // stays, so 1 becomes "1.", 0.5 becomes ".5" and zero a bare ".". 0.123456 rounds to .1235,
    // and -0.00001 rounds to zero and loses its sign.
    test::SetPoints(points, {{1, 0.5, -2.25}, {0.123456, 0, -0.00001}});
    const std::string path = scratch.PathOf("out.ncc");
    ASSERT_EQ(WriteNCC({.path = path}, FileContext{points, ui}), 0);
    EXPECT_EQ(test::ReadFile(path), "X1.Y.5Z-2.25\r\nX.1235Y.Z.\r\n");
    // The writer's zeros read back.
    ASSERT_EQ(ReadNCC({.path = path}, FileContext{points, ui}), 0) << LastError();
    // What comes back is the rounded value, 0.1235, not the 0.123456 that was in the set. A point
    // without digits has to read as 0 here.
    EXPECT_EQ(Points(), (std::vector<Xyz>{{1, 0.5, -2.25}, {0.1235, 0, 0}}));
}

struct NcCase {
    const char* name;
    std::string file;
    bool append;  // into a set that holds a point already
    std::vector<Xyz> points;
};

// An axis word changes its own axis, the others keep their value from the line before, and a line
// with at least one axis word adds one point. After X1Y2Z3, the line X4 gives {4, 2, 3} and then
// Y5 gives {4, 5, 3}.
TEST_F(Drawing, NcWordsAndTheirCarryOver) {
    // The long number is 1 at the 2001st decimal, too small for a double, and must read as 0
    // without an error. The X in FIXTURE lies within parentheses and is no word; a parenthesis
    // left open hides the rest of its line. "x-." is a minus zero, which compares equal to 0.
    const NcCase cases[] = {
        {"carried from the line before",
         "X1Y2Z3\nX4\nY5\n",
         false,
         {{1, 2, 3}, {4, 2, 3}, {4, 5, 3}}},
        {"appended: the same points as read alone",
         "X1Y2Z3\nX4\nY5\n",
         true,
         {{9, 9, 9}, {1, 2, 3}, {4, 2, 3}, {4, 5, 3}}},
        {"a plain number of any length",
         "X0." + std::string(2000, '0') + "1Y2Z3\n",
         false,
         {{0, 2, 3}}},
        {"lines without words add nothing",
         "%\r\nO1000\r\n\r\nN100 G90\r\nG1 X1Y2Z3\r\n   \r\nM30\r\n",
         false,
         {{1, 2, 3}}},
        {"comments hold no words",
         "G1 (FIXTURE) X10 Y20 Z30\nX1 ; Z9\n(Y7\n",
         false,
         {{10, 20, 30}, {1, 20, 30}}},
        {"signs, points and lower case", "x+1.y-.5z.\nx-.\n", false, {{1, -0.5, 0}, {0, -0.5, 0}}},
    };
    for (const NcCase& c : cases) {
        SCOPED_TRACE(c.name);
        ui = {};
        // Put in for the cases without append as well: there the read has to remove the point,
        // with append it has to stay in front of the new ones.
        test::SetPoints(points, {{9, 9, 9}});
        EXPECT_EQ(ReadNCC({.path = scratch.WriteFile("in.ncc", c.file), .append = c.append},
                          FileContext{points, ui}),
                  0)
            << LastError();
        EXPECT_EQ(Points(), c.points);
    }
}

TEST_F(Drawing, NcFaultsAreReportedWithTheirLine) {
    const BadCase cases[] = {
        {"the first point without Y", "N1\nX1 Z3\n",
         "ReadNCC: 1009 - The first point has no Y word (line 2) in FILE"},
        {"a letter without its number", "N1\nX1 Y Z3\n",
         "ReadNCC: 1001 - Not a number: \"Y\" (line 2) in FILE"},
        {"a letter and junk", "X1Y2Z3\nX4Zq\n",
         "ReadNCC: 1001 - Not a number: \"Zq\" (line 2) in FILE"},
        {"decimal commas", "X1,5Y2,5Z3,5\n",
         "ReadNCC: 1001 - Not a number: \"1,5\" (line 1) in FILE"},
        {"an exponent", "X1Y2Z3\nX1e5\n", "ReadNCC: 1001 - Not a number: \"1e5\" (line 2) in FILE"},
        {"two points", "X1.2.3Y2Z3\n", "ReadNCC: 1001 - Not a number: \"1.2.3\" (line 1) in FILE"},
        {"a sign alone", "X1Y2Z3\nY-\n", "ReadNCC: 1001 - Not a number: \"-\" (line 2) in FILE"},
        {"binary data",
         std::string("\x7F"
                     "ELF\x02\x01\x01\0\0X1Y2Z3\n",
                     16),
         "ReadNCC: 1008 - Binary data, not text: \"\\x7FELF\\x02\\x01\\x01\\x00\\x00X1Y2Z3\" "
         "(line 1) in FILE"},
        {"no axis word at all", "G90\nM30\n",
         "ReadNCC: 1012 - No point found in FILE: is it an NCC file?"},
    };
    ExpectFaults(ReadNCC, "bad.nc", cases);
}

// The first point of an appended file lacks an axis as it does read alone: no invented zero.
TEST_F(Drawing, NcAppendedFailsAsAlone) {
    // With append the set already holds {9, 9, 9}; taking its z for the missing word would give
    // {1, 2, 9}, a point that is not in the file. Both ways have to report the same fault.
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "appended" : "alone");
        ui = {};
        test::SetPoints(points, {{9, 9, 9}});
        const std::string path = scratch.WriteFile("b.nc", "X1Y2\nZ3\n");
        EXPECT_EQ(ReadNCC({.path = path, .append = append}, FileContext{points, ui}), -1);
        EXPECT_EQ(LastError(), "ReadNCC: 1009 - The first point has no Z word (line 1) in " + path);
    }
}

// Numbers never follow the locale: a German decimal comma changes nothing.
TEST_F(Drawing, NumbersIgnoreTheLocale) {
    // setlocale returns null when the machine lacks the locale and then changes nothing, so the
    // test is skipped, not passed without having checked anything.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        GTEST_SKIP() << "no German locale on this machine";
    }
    // These values are exact in binary and need no more than three decimals, so even the NC
    // writer's four decimals bring them back unchanged and the comparison can be exact.
    test::SetPoints(points, {{1.5, -2.25, 0.125}});
    ASSERT_EQ(WriteDXF({.path = scratch.PathOf("a.dxf")}, FileContext{points, ui}), 0);
    ASSERT_EQ(WriteCADL({.path = scratch.PathOf("a.cdl")}, FileContext{points, ui}), 0);
    ASSERT_EQ(WriteNCC({.path = scratch.PathOf("a.nc")}, FileContext{points, ui}), 0);
    // The files are read under the German locale too, so both directions are covered. Each read
    // replaces the set, so a point left by the reader before it would not hide a failure to add
    // one only if the count changed; the return value is checked first.
    for (auto read : {ReadDXF, ReadCADL, ReadNCC}) {
        const char* file = read == ReadDXF ? "a.dxf" : read == ReadCADL ? "a.cdl" : "a.nc";
        ASSERT_EQ(read({.path = scratch.PathOf(file)}, FileContext{points, ui}), 0) << LastError();
        EXPECT_EQ(Points(), (std::vector<Xyz>{{1.5, -2.25, 0.125}})) << file;
    }
    // The locale belongs to the whole process, so it is set back to the one a C program starts
    // with before other tests run.
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace tervane
