// Target and IQ-ASCII files, and the line access of the shared input they read through.
#include <gtest/gtest.h>

#include <cmath>

#include "Csv.h"
#include "FileErrors.h"
#include "IqData.h"
#include "PointSet.h"
#include "RecordingFileUi.h"
#include "ScratchDir.h"
#include "Target.h"
#include "TextInput.h"

namespace tervane {
namespace {

using Six = std::array<double, 6>;

class TargetFiles : public testing::Test {
protected:
    // Every call overwrites the same in.trg and reads into the same point set. Without append a
    // read replaces the points held, which is why tests that call this in a loop still expect a
    // PointCount of 1.
    int16_t Read(const std::string& content, bool inchesWanted = false) {
        return ReadTARGET(
            {.path = scratch.WriteFile("in.trg", content), .inchesWanted = inchesWanted},
            FileContext{points, ui});
    }
    // Gives X, Y, Z and then the three direction values of point p, counted from 1. ScanVectors
    // must be set, which holds after a Target file was read but not after a CSV file.
    Six Vector(int32_t p) const {
        Six v{};
        std::copy_n(points.ScanVectors->Row(p), 6, v.begin());
        return v;
    }
    std::array<double, 3> Point(int32_t p) const {
        return {points.ScanPoints(0, p), points.ScanPoints(1, p), points.ScanPoints(2, p)};
    }

    test::ScratchDir scratch;
    ScanPointSet points;
    test::RecordingFileUi ui;
};

struct UnitsCase {
    const char* name;
    std::string content;
    double x;  // of the one point, read into millimetres
};

TEST_F(TargetFiles, UnitsLinesAndLineEnds) {
    // The units line applies to the points after it, and the later of two wins: MM after IN leaves
    // x at 1. Without a units line the numbers count as millimetres, the unit the read asks for.
    // Blank lines are skipped and do not reset the unit.
    const UnitsCase cases[] = {
        {"inches", "IN\r\n1,2,3,0,0,1\r\n", 25.4},
        {"no units line: as it stands", "1,2,3,0,0,1\r\n", 1},
        {"inch spelled out, any case", " Inches \n1,2,3,0,0,1\n", 25.4},
        {"INCH", "INCH\n1,2,3,0,0,1", 25.4},
        {"a blank line changes nothing", "IN\n\n   \n1,2,3,0,0,1\n", 25.4},
        {"millimetres after inches", "IN\nMM\n1,2,3,0,0,1\n", 1},
        {"carriage returns only", "IN\r1,2,3,0,0,1\r", 25.4},
        {"byte-order mark", "\xEF\xBB\xBFIN\r\n1,2,3,0,0,1\r\n", 25.4},
        {"blanks around fields", "IN\n 1 , 2 ,3, 0,0 , 1\n", 25.4},
    };
    for (const UnitsCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Read(c.content), 0) << (ui.errors.empty() ? "" : ui.errors.back());
        ASSERT_EQ(points.PointCount, 1);
        // Only the position is scaled: 1, 2, 3 in inches become 25.4, 50.8 and 76.2, while the
        // direction 0, 0, 1 has no length unit and stays as it is.
        EXPECT_EQ(Vector(1), (Six{c.x, 2 * c.x, 3 * c.x, 0, 0, 1}));
        // Every other writer writes the Target's X, Y and Z.
        EXPECT_EQ(Point(1), (std::array<double, 3>{c.x, 2 * c.x, 3 * c.x}));
    }
}

TEST_F(TargetFiles, DamagedLinesNameTheirLine) {
    const std::pair<const char*, std::string> cases[] = {
        {"five values", "MM\n1,2,3,0,0,1\n1,2,3,0,0\n"},
        {"seven values", "MM\n1,2,3,0,0,1\n1,2,3,0,0,1,7\n"},
        {"comma after the sixth", "MM\n1,2,3,0,0,1\n1,2,3,0,0,1,\n"},
        {"a title", "MM\n1,2,3,0,0,1\nPart 7\n"},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        // The recorder belongs to the fixture and collects reports over the whole test, so it is
        // emptied to compare the reports of one case.
        ui = {};
        const std::string path = scratch.PathOf("in.trg");
        EXPECT_EQ(Read(content), -1);
        EXPECT_EQ(ui.errors,
                  std::vector<std::string>{"ReadTARGET: 0 - Text 124264 (line 3) in " + path});
        EXPECT_EQ(points.PointCount, 1);
    }
}

TEST_F(TargetFiles, OnlyDecimalNumbersAreValues) {
    // The C library's strtod would accept the infinities, NaNs and the hexadecimal number, and
    // would read 1.E as 1 with a letter left over. The field count is right in every case, so the
    // report is about the value, not about the line as in the test above.
    for (const char* bad : {"-inf", "nan", "-nan", "0x10", "1.E", "--1"}) {
        SCOPED_TRACE(bad);
        ui = {};
        EXPECT_EQ(Read(std::string("MM\n1,2,3,0,0,") + bad + "\n"), -1);
        EXPECT_EQ(ui.errors, std::vector<std::string>{"ReadTARGET: 1001 - Not a number: \"" +
                                                      std::string(bad) + "\" (line 2) in " +
                                                      scratch.PathOf("in.trg")});
    }
}

// A coordinate that the units make too large is reported as it stands in the file.
TEST_F(TargetFiles, CoordinateOverflowingInTheUnitsWantedIsReported) {
    // -1.7E+308 is within the range of a double, but 25.4 times as much is not. The blanks around
    // the field are not part of the text reported.
    EXPECT_EQ(Read("IN\n1,2,3,0,0,1\n1, -1.7E+308 ,3,0,0,1\n"), -1);
    EXPECT_EQ(ui.errors, std::vector<std::string>{"ReadTARGET: 1003 - Number out of range: "
                                                  "\"-1.7E+308\" (line 3) in " +
                                                  scratch.PathOf("in.trg")});
    EXPECT_EQ(points.PointCount, 1);
}

TEST_F(TargetFiles, WritesSixSignedBlankValuesAfterTheUnits) {
    ASSERT_EQ(Read("MM\n1.5,0,-2,0.5,0,1\n"), 0);
    const std::string out = scratch.PathOf("out.trg");
    ASSERT_EQ(WriteTARGET({.path = out}, FileContext{points, ui}), 0);
    // A value that is not negative gets a blank where the minus sign would stand, and 0.5 loses
    // its leading zero.
    EXPECT_EQ(test::ReadFile(out), "MM\r\n 1.5, 0,-2, .5, 0, 1\r\n");
    ASSERT_EQ(WriteTARGET({.path = out, .inches = true}, FileContext{points, ui}), 0);
    // Asking for inches changes the units line and not the values, as the point set does not know
    // its own unit. The read below therefore wants inches too, to get the same numbers back.
    EXPECT_EQ(test::ReadFile(out), "IN\r\n 1.5, 0,-2, .5, 0, 1\r\n");
    ASSERT_EQ(ReadTARGET({.path = out, .inchesWanted = true}, FileContext{points, ui}), 0);
    EXPECT_EQ(Vector(1), (Six{1.5, 0, -2, 0.5, 0, 1}));
}

// A set without directions (no Target file read, or another file read since) writes an empty
// file: never the directions of an earlier read.
TEST_F(TargetFiles, NoDirectionsWriteAnEmptyFile) {
    ASSERT_EQ(Read("MM\n1,2,3,0,0,1\n"), 0);
    ASSERT_EQ(ReadCSV({.path = scratch.WriteFile("in.csv", "4,5,6\r\n")}, FileContext{points, ui}),
              0);
    EXPECT_FALSE(points.ScanVectors);
    // The file starts with content, so finding it empty proves that the writer emptied it and did
    // not just leave it alone.
    const std::string out = scratch.WriteFile("out.trg", "old");
    ASSERT_EQ(WriteTARGET({.path = out}, FileContext{points, ui}), 0);
    EXPECT_EQ(test::ReadFile(out), "");
    EXPECT_TRUE(ui.errors.empty());
}

TEST(IqData, HeaderLinesThenPoints) {
    test::ScratchDir scratch;
    test::RecordingFileUi ui;
    ScanPointSet points;
    const std::string out = scratch.PathOf("o.dat");
    // With no points the two header lines are still written, unlike a Target file without
    // directions, which comes out empty.
    ASSERT_EQ(WriteIQData({.path = out, .inches = true, .probeRadius = 1}, FileContext{points, ui}),
              0);
    EXPECT_EQ(test::ReadFile(out), "% Data_Unit: IN\r\n% Probe_Radius: 1\r\n");
    test::SetPoints(points, {{1.5, 0, -2}});
    ASSERT_EQ(WriteIQData({.path = out, .probeRadius = 0.5}, FileContext{points, ui}), 0);
    // The radius is written as 0.5, with its leading zero and no blank for the sign, unlike the
    // coordinates below it.
    EXPECT_EQ(test::ReadFile(out), "% Data_Unit: MM\r\n% Probe_Radius: 0.5\r\n 1.5, 0,-2\r\n");

    // A radius that is no length is refused, and the file stays as it was.
    for (const double radius : {std::nan(""), HUGE_VAL, -0.5}) {
        ui = {};
        EXPECT_EQ(WriteIQData({.path = out, .probeRadius = radius}, FileContext{points, ui}), -1);
        ASSERT_EQ(ui.errors.size(), 1u);
        // rfind with position 0 tests for a prefix, so how the refused number itself is spelled
        // after the quote is left open.
        EXPECT_EQ(ui.errors[0].rfind("WriteIQData: 1001 - The probe radius the host reports is "
                                     "no length: \"",
                                     0),
                  0u)
            << ui.errors[0];
        EXPECT_EQ(test::ReadFile(out), "% Data_Unit: MM\r\n% Probe_Radius: 0.5\r\n 1.5, 0,-2\r\n");
    }
}

TEST(TextInputLines, EveryLineEndAndTheLastLineWithoutOne) {
    test::ScratchDir scratch;
    // The mark and the first line fill the buffer up to the CR: the LF comes with the next
    // read, and CR LF is still one line end.
    std::string content(TextInput::kBufferSize - 4, 'x');
    // The mark's 3 bytes, the x's and the CR make exactly kBufferSize bytes. After the split CR LF
    // come a lone CR, a lone LF, an empty line and a last line without an end.
    content += "\r\nA\rB\n\nC";
    TextInput in(scratch.WriteFile("lines.txt", "\xEF\xBB\xBF" + content));
    std::vector<std::string> lines;
    for (std::string_view line; in.NextLine(line);) {
        // A string_view owns no text, so each line is copied to outlast the next read.
        lines.emplace_back(line);
    }
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], std::string(TextInput::kBufferSize - 4, 'x'));  // without the mark
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{"A", "B", "", "C"}));
    // The count has moved one past the five lines once NextLine has returned false.
    EXPECT_EQ(in.Line(), 6);
}

TEST(TextInputLines, LineLongerThanTheBufferIsAnError) {
    test::ScratchDir scratch;
    const std::string path =
        scratch.WriteFile("long.txt", "a\n" + std::string(TextInput::kBufferSize + 5, 'y'));
    TextInput in(path);
    std::string_view line;
    // The short first line must still be delivered, although the line after it cannot be.
    ASSERT_TRUE(in.NextLine(line));
    try {
        in.NextLine(line);
        // Reached only if the long line was accepted; without this the test would pass when
        // nothing is thrown.
        ADD_FAILURE() << "read";
    } catch (const FileError& e) {
        EXPECT_EQ(e.number, 1006);
        EXPECT_EQ(e.description, "Line 2 is longer than 1048576 bytes in " + path);
    }
}

}  // namespace
}  // namespace tervane
