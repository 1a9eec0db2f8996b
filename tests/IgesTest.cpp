// IGES files as our writer lays them out, and as other systems write them.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "Iges.h"
#include "IgesLines.h"
#include "PointSet.h"
#include "RecordingFileUi.h"
#include "ScratchDir.h"

namespace tervane {
namespace {

using test::Entry;
using test::Line;

// Splits at the line feed alone, so each line keeps its CR and counts 81 characters. The line feed
// that ends a text adds no empty line after it, so lines.back() is the Terminate line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The Global section's text: its lines' columns 1-72, the blanks after a line's last
// delimiter left out.
std::string GlobalText(const std::string& file) {
    std::string global;
    for (const std::string& line : Lines(file)) {
        // Index 72 is column 73, the section letter. The size is tested first so that a shorter
        // line is passed over instead of being indexed beyond its end.
        if (line.size() > 72 && line[72] == 'G') {
            std::string data = line.substr(0, 72);
            const size_t last = data.find_last_not_of(' ');
            // Blanks are dropped only after a delimiter. A line that ends otherwise is the inside
            // of a string that runs on, and blanks in its last columns would belong to that
            // string, so it is kept at its full 72 columns.
            if (last != std::string::npos && (data[last] == ',' || data[last] == ';')) {
                data.resize(last + 1);
            }
            global += data;
        }
    }
    return global;
}

// Writes from and reads into one point set, in a scratch directory. A read replaces what the set
// held, so a test that writes and then reads compares what came back from the file.
class Iges : public testing::Test {
protected:
    std::string Write(const std::string& name, bool inches = false) {
        const std::string path = scratch.PathOf(name);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function that
        // returns the text can't do. After a failed write the tests go on with whatever ReadFile
        // gives.
        EXPECT_EQ(WriteIGES({.path = path, .inches = inches}, FileContext{points, ui}), 0);
        return test::ReadFile(path);
    }
    // The content goes through a file named in.igs on every call, which is why the expected error
    // messages end with that path. The result is returned unchecked, since many tests expect -1.
    int16_t Read(const std::string& content, bool inchesWanted = false) {
        return ReadIGES(
            {.path = scratch.WriteFile("in.igs", content), .inchesWanted = inchesWanted},
            FileContext{points, ui});
    }
    // Points are numbered from 1 and stand in the second index of ScanPoints; the first index
    // picks x, y or z. Point(1) is thus the first point of a file.
    std::array<double, 3> Point(int32_t p) const {
        return {points.ScanPoints(0, p), points.ScanPoints(1, p), points.ScanPoints(2, p)};
    }
    static std::string Global(const std::string& parameters) {
        std::string text;
        int number = 0;
        // Cuts at 72 characters wherever that falls, even inside a number or a string, unlike our
        // writer, which ends its lines at delimiters.
        for (size_t at = 0; at < parameters.size(); at += 72) {
            text += Line(parameters.substr(at, 72), 'G', ++number);
        }
        return Line("", 'S', 1) + text;
    }

    test::ScratchDir scratch;
    ScanPointSet points;
    // Errors pile up here over all calls of a test. A test that compares the whole list after an
    // earlier failure first sets ui to {} or counts the earlier errors in.
    test::RecordingFileUi ui;
};

TEST_F(Iges, ThreePointsLaidOutByColumn) {
    // The second point tries the number forms: a fraction with a sign, a plain zero (written 0.)
    // and a small value that needs an exponent (written 1.E-07).
    test::SetPoints(points, {{1, 2, 3}, {-0.5, 0, 1e-7}, {1.5, 2.5, -3.25}});
    const std::vector<std::string> lines = Lines(Write("three.igs"));
    for (const std::string& line : lines) {
        EXPECT_EQ(line.size(), 81u) << line;  // 80 columns and the CR
    }
    EXPECT_EQ(lines[0], "Tervane File Conversion" + std::string(49, ' ') + "S0000001\r");
    std::vector<std::string> directory, parameter;
    for (const std::string& line : lines) {
        if (line[72] == 'D') {
            directory.push_back(line.substr(0, 80));
        } else if (line[72] == 'P') {
            parameter.push_back(line.substr(0, 80));
        }
    }
    // The writer puts a transformation matrix before the points, so three points make four
    // entities: two Directory lines and, with records this short, one Parameter line for each.
    ASSERT_EQ(directory.size(), 8u);
    ASSERT_EQ(parameter.size(), 4u);
    EXPECT_EQ(directory[0],
              "     12400000001       0       0       0       0       0               0D0000001");
    EXPECT_EQ(directory[1],
              "     124       0       0       1       0                  MATRIX00000001D0000002");
    EXPECT_EQ(directory[6],
              "     11600000004       0       1       1       0       1               0D0000007");
    EXPECT_EQ(directory[7],
              "     116       1       3       1       0                   POINT00000003D0000008");
    // The identity matrix, row by row, with each row's shift as its fourth number. The eight
    // digits before the section letter lead back to the Directory entry that owns the line.
    EXPECT_EQ(parameter[0],
              "124,1.,0.,0.,0.,0.,1.,0.,0.,0.,0.,1.,0.;                        00000001P0000001");
    EXPECT_EQ(parameter[2],
              "116,-0.5,0.,1.E-07;                                             00000005P0000003");
    EXPECT_EQ(parameter[3],
              "116,1.5,2.5,-3.25;                                              00000007P0000004");
    // The Terminate line counts the lines of each section, so it changes with any line added to
    // the file: here 8 Directory lines and 4 Parameter lines.
    EXPECT_EQ(lines.back().substr(0, 32), "S0000001G0000005D0000008P0000004");
    EXPECT_EQ(lines.back().substr(32, 48), std::string(40, ' ') + "T0000001");
}

// A record of more than 64 columns goes on after a delimiter on the next Parameter line; the
// Directory's line count and every later pointer follow. 64 columns exactly still fit one.
TEST_F(Iges, LongRecordsContinueOnTheNextLine) {
    // The record's width is 4 for "116,", three numbers of 19, two commas and the closing
    // semicolon: 4 + 57 + 2 + 1 = 64. With numbers of 20 columns it is 67, and the third
    // coordinate moves to a second line.
    const double fits = -0.0123456789012345;     // 19 columns: 3 of them fill 64
    const double longer = -0.00123456789012345;  // 20 columns
    test::SetPoints(points, {{fits, fits, fits},
                             {longer, longer, longer},
                             {-1.23456789012345e-100, 9.87654321098765e200, longer},
                             {1, 2, 3}});
    std::vector<std::string> directory, parameter;
    for (const std::string& line : Lines(Write("long.igs"))) {
        if (line[72] == 'D') {
            directory.push_back(line.substr(0, 80));
        } else if (line[72] == 'P') {
            parameter.push_back(line.substr(0, 80));
        }
    }
    ASSERT_EQ(directory.size(), 10u);
    // One line for the matrix, then 1, 2, 2 and 1 for the four points. The short last point is
    // there to show that its pointer has moved on past both continued records.
    ASSERT_EQ(parameter.size(), 7u);
    const std::string p1 = "116,-0.0123456789012345,-0.0123456789012345,-0.0123456789012345;";
    EXPECT_EQ(parameter[1], p1 + "00000003P0000002");
    EXPECT_EQ(parameter[2],
              "116,-0.00123456789012345,-0.00123456789012345,                  00000005P0000003");
    EXPECT_EQ(parameter[3],
              "-0.00123456789012345;                                           00000005P0000004");
    EXPECT_EQ(parameter[4],
              "116,-1.23456789012345E-100,9.87654321098765E+200,               00000007P0000005");
    EXPECT_EQ(parameter[5],
              "-0.00123456789012345;                                           00000007P0000006");
    EXPECT_EQ(parameter[6],
              "116,1.,2.,3.;                                                   00000009P0000007");
    // Parameter pointer (columns 9-16) and line count (column 32) of each point.
    const std::pair<const char*, char> entries[] = {
        {"00000002", '1'}, {"00000003", '2'}, {"00000005", '2'}, {"00000007", '1'}};
    // The first two Directory lines are the matrix's, so point i has its first line at 2 + 2 * i
    // and its second at 3 + 2 * i.
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(directory[2 + 2 * i].substr(8, 8), entries[i].first);
        EXPECT_EQ(directory[3 + 2 * i][31], entries[i].second);
    }
    // Reads into the same set the test wrote from. The coordinates have to come back exactly,
    // including the ones that stand alone on a continuation line.
    ASSERT_EQ(ReadIGES({.path = scratch.PathOf("long.igs")}, FileContext{points, ui}), 0);
    EXPECT_EQ(Point(2), (std::array<double, 3>{longer, longer, longer}));
    EXPECT_EQ(Point(3),
              (std::array<double, 3>{-1.23456789012345e-100, 9.87654321098765e200, longer}));
}

TEST_F(Iges, GlobalSectionNamesTheUnitsAndTheFile) {
    test::SetPoints(points, {});
    const std::string millimetres = Write("mm.igs");
    EXPECT_NE(millimetres.find("1H,,1H;,7HMensaro,"), std::string::npos);
    // The path's length decides where the later fields fall, so they are searched for in the
    // joined section: in the raw file a line break could stand between two of them.
    const std::string global = GlobalText(millimetres);
    // A string is written as its length, an H and its characters. The search stops at 13H, so the
    // text of the string that follows is left open.
    EXPECT_NE(global.find(",2,2HMM,1,0.0254,13H"), std::string::npos) << global;
    EXPECT_NE(global.find(",0.000254,2540.,13HNon-Specified,13HNon-Specified,5,0,13H"),
              std::string::npos);
    const std::string path = scratch.PathOf("mm.igs");
    EXPECT_NE(global.find(std::to_string(path.size()) + "H" + path + ","), std::string::npos);
    // The lengths in the section follow the unit: 0.001, 0.00001 and 100 in the inch file are
    // 0.0254, 0.000254 and 2540 in the millimetre file, each multiplied by 25.4.
    const std::string inchesGlobal = GlobalText(Write("in.igs", true));
    EXPECT_NE(inchesGlobal.find(",1,2HIN,1,0.001,13H"), std::string::npos) << inchesGlobal;
    EXPECT_NE(inchesGlobal.find(",0.00001,100.,13HNon-Specified"), std::string::npos);
    // An empty set: 2 Directory lines and 1 Parameter line.
    EXPECT_NE(millimetres.find("D0000002P0000001" + std::string(40, ' ') + "T0000001"),
              std::string::npos);
}

// A Global line ends after a delimiter: only a string longer than a line (the file's name) runs
// on, so that no number is ever cut in two, whatever the length of the output's path.
TEST_F(Iges, GlobalLinesEndAfterADelimiterForPathsOfAnyLength) {
    test::SetPoints(points, {{1, 2, 3}});
    // Each added character shifts the fields behind the path by a column. 200 lengths take them
    // through all 72 columns more than twice, so every place where a line could break is met.
    for (size_t length = 1; length <= 200; ++length) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length, 'n');
        const std::string text = Write(name);
        for (const std::string& line : Lines(text)) {
            if (line[72] != 'G') {
                continue;
            }
            // The search starts at index 71, column 72, to keep the section letter and number out
            // of it. For a line of blanks it gives npos, and npos + 1 is 0: an empty text, which
            // then fails the check for a full line.
            const std::string data = line.substr(0, line.find_last_not_of(' ', 71) + 1);
            if (!data.ends_with(',') && !data.ends_with(';')) {
                EXPECT_EQ(data.size(), 72u) << line;
                // The 4 stands for the length's digits, the H and the delimiter. A path of 68
                // characters makes "68H", the path and a comma, 72 columns, which still fit a
                // line; at 69 they take 73 and the string has to run on.
                EXPECT_GT(scratch.PathOf(name).size() + 4, 72u) << line;
            }
        }
        const std::string path = scratch.PathOf(name);
        EXPECT_NE(GlobalText(text).find(std::to_string(path.size()) + "H" + path + ","),
                  std::string::npos);
        // Reading the file back shows that a path broken over several lines is joined again by its
        // stated length, and the fields behind it are still found.
        ASSERT_EQ(ReadIGES({.path = scratch.PathOf(name)}, FileContext{points, ui}), 0)
            << ui.errors.back();
    }
}

// Older systems end a file with an end-of-file byte (0x1A): it is no line of the file.
TEST_F(Iges, AnEndOfFileByteAtTheEndIsIgnored) {
    test::SetPoints(points, {{1, 2, 3}, {4, 5, 6}});
    const std::string text = Write("eof.igs");
    // The byte comes after the last CR and LF, so to a reader that splits lines it looks like one
    // more line after the Terminate section, which would otherwise be refused.
    ASSERT_EQ(Read(text + "\x1A"), 0) << ui.errors.back();
    EXPECT_EQ(points.PointCount, 2);
    EXPECT_EQ(Point(2), (std::array<double, 3>{4, 5, 6}));
}

// A control character of the file's name would end the line inside its string.
TEST_F(Iges, ControlCharactersOfTheNameAreWrittenVisibly) {
    test::SetPoints(points, {{1, 2, 3}});
    const std::string text = Write("line\nfeed.igs");
    // The file on disk keeps its real name; only the text in the Global section is changed. One
    // line feed becomes the four characters \x0A, so the length before the H has to be that of the
    // longer text, three more than the path's.
    const std::string shown = scratch.PathOf("line\\x0Afeed.igs");
    EXPECT_NE(GlobalText(text).find(std::to_string(shown.size()) + "H" + shown + ","),
              std::string::npos);
    ASSERT_EQ(ReadIGES({.path = scratch.PathOf("line\nfeed.igs")}, FileContext{points, ui}), 0)
        << ui.errors.back();
    EXPECT_EQ(Point(1), (std::array<double, 3>{1, 2, 3}));
}

TEST_F(Iges, TooManyPointsAreRefusedBeforeWriting) {
    // Only the count is raised, with no points stored behind it, so the writer has to refuse on
    // the count alone, before it touches a coordinate. At two Directory lines for each point and
    // two for the matrix, 4999998 points take 9999998 lines; one point more takes 10000000, which
    // no longer fits a seven-digit sequence number.
    points.PointCount = kMaxIgesPoints + 1;
    const std::string path = scratch.PathOf("big.igs");
    EXPECT_EQ(WriteIGES({.path = path}, FileContext{points, ui}), -1);
    EXPECT_EQ(ui.errors, std::vector<std::string>{
                             "WriteIGES: 1007 - An IGES file holds at most 4999998 points, not "
                             "4999999; nothing written to " +
                             path});
    // The refusal has to come before the file is opened for writing, or an empty file would be
    // left behind.
    EXPECT_FALSE(std::filesystem::exists(path));
}

// One Global section and what it makes of the point (1, 2, 3). As the point's x is 1, the expected
// x is also the factor from the file's unit to millimetres.
struct UnitsCase {
    const char* name;
    std::string global;
    double x;  // of the point 1. read into millimetres
};

TEST_F(Iges, UnitsFromTheFlagOrTheName) {
    const std::string head = "1H,,1H;,4HTest,";
    // The path of the first two cases has "2hin" in the middle of rev2hinge, so the unit can't be
    // found by searching for such text: the string has to be skipped by its length of 19. Flag 3
    // and an empty flag leave the unit to the name, and with neither given the factor is 1.
    const UnitsCase cases[] = {
        {"inches by flag", head + "19H/data/rev2hinge.igs,,,32,38,7,308,15,,1.,1,2HIN;", 25.4},
        {"file name holding 2HIN", head + "19H/data/rev2hinge.igs,,,32,38,7,308,15,,1.,2,2HMM;", 1},
        {"metres", head + "5Ha.igs,,,32,38,7,308,15,,1.,6,1HM;", 1000},
        {"name given by flag 3", head + "5Ha.igs,,,32,38,7,308,15,,1.,3,4Hinch;", 25.4},
        {"centimetres, no flag", head + "5Ha.igs,,,32,38,7,308,15,,1.,,2HCM;", 10},
        {"nothing named", "1H,,1H;;", 1},
    };
    for (const UnitsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The counts of the Start and Global sections are left blank in the Terminate line, which
        // the reader has to accept; those of the Directory and Parameter sections are filled in
        // and match.
        ASSERT_EQ(Read(Global(c.global) + Entry(116, 1, 0, 1) + Line("116,1.,2.,3.;", 'P', 1, 1) +
                       Line(std::string(16, ' ') + "D0000002P0000001", 'T', 1)),
                  0)
            << (ui.errors.empty() ? "" : ui.errors.back());
        ASSERT_EQ(points.PointCount, 1);
        EXPECT_DOUBLE_EQ(Point(1)[0], c.x);
        // Checks z as well, so that a factor applied to x alone would be noticed.
        EXPECT_DOUBLE_EQ(Point(1)[2], 3 * c.x);
    }
}

TEST_F(Iges, RecordsAsOtherSystemsWriteThem) {
    const std::string global = Global("1H,,1H;,,,,,32,38,7,308,15,,1.,2,2HMM;");
    const std::string file = global + Entry(124, 1, 0, 1) + Entry(116, 2, 1, 3) +
                             Entry(116, 4, 0, 5) + Entry(402, 5, 0, 7) + Entry(116, 7, 0, 9) +
                             Line("124,1.,0.,0.,10.,0.,1.,0.,20.,0.,0.,1.,30.;", 'P', 1, 1) +
                             // wrapped onto a second line
                             Line("116,-12345.678901234567,-23456.789012345678,", 'P', 2, 3) +
                             Line("-34567.890123456789,0;", 'P', 3, 3) +
                             // more parameters than the three coordinates
                             Line("116,1.5D+01,1.5d0,-0.,0,0,0;", 'P', 4, 5) +
                             // a group whose member list begins with 116: no point
                             Line("402,3,11609,11611,", 'P', 5, 7) + Line("11613;", 'P', 6, 7) +
                             Line("116,1.,1.E-03,2.54E+03;", 'P', 7, 9) +
                             Line("S0000001G0000001D0000010P0000007", 'T', 1);
    ASSERT_EQ(Read(file), 0) << (ui.errors.empty() ? "" : ui.errors.back());
    // Three points from four entities other than the matrix: the group gives none, although the
    // numbers in its list begin with the digits 116.
    ASSERT_EQ(points.PointCount, 3);
    // The first point is placed by its matrix: moved by (10, 20, 30).
    EXPECT_EQ(Point(1), (std::array<double, 3>{-12345.678901234567 + 10, -23456.789012345678 + 20,
                                               -34567.890123456789 + 30}));
    // D and d are read as exponent letters, so 1.5D+01 is 15. The comparison takes -0.0 and 0.0 as
    // equal, so the zero's sign is not tested.
    EXPECT_EQ(Point(2), (std::array<double, 3>{15, 1.5, -0.0}));
    EXPECT_EQ(Point(3), (std::array<double, 3>{1, 0.001, 2540}));
}

// The structure a file states is checked: a file whose parts disagree loses no point in
// silence, it is refused with the line and what disagrees.
TEST_F(Iges, DamagedStructureIsRefused) {
    const std::string global = Global("1H,,1H;,,,,,32,38,7,308,15,,1.,2,2HMM;");
    const std::string two = Entry(116, 1, 0, 1) + Entry(116, 2, 0, 3);
    const std::string records = Line("116,1.,2.,3.;", 'P', 1, 1) + Line("116,4.,5.,6.;", 'P', 2, 3);
    const std::string terminate = Line("S0000001G0000001D0000004P0000002", 'T', 1);
    struct Case {
        const char* name;
        std::string file;
        std::string error;  // after "ReadIGES: 0 - ", before " in FILE"
    };
    // Each case expects one error, for the first disagreement met, so many leave out the Terminate
    // line that would come after it. In the last case the 5 of 5Habc; makes the string take in the
    // semicolon and a blank: the record doesn't end there, and the next line, which names entry 3,
    // falls inside it.
    const Case cases[] = {
        {"a Terminate line in the middle",
         global + two + Line("116,1.,2.,3.;", 'P', 1, 1) +
             Line("S0000001G0000001D0000004P0000001", 'T', 1) + Line("116,4.,5.,6.;", 'P', 2, 3),
         "A line after the Terminate section (line 9)"},
        {"a Directory line after the Parameter section",
         global + Entry(116, 1, 0, 1) + Line("116,1.,2.,3.;", 'P', 1, 1) + Entry(116, 2, 0, 3) +
             Line("116,4.,5.,6.;", 'P', 2, 3),
         "A line of section D after section P (line 6)"},
        {"a Parameter line of entry 0", global + two + Line("116,1.,2.,3.;", 'P', 1, 0),
         "A Parameter line of Directory entry 0, which is no entry (line 7)"},
        {"a Parameter line of an even entry", global + two + Line("116,1.,2.,3.;", 'P', 1, 2),
         "A Parameter line of Directory entry 2, which is no entry (line 7)"},
        {"a Parameter line of an entry beyond the Directory",
         global + two + Line("116,1.,2.,3.;", 'P', 1, 9),
         "A Parameter line of Directory entry 9, which is no entry (line 7)"},
        {"a point that holds a line",
         global + two + Line("110,1.,2.,3.,4.,5.,6.;", 'P', 1, 1) +
             Line("116,4.,5.,6.;", 'P', 2, 3),
         "Directory entry 1 is entity 116, its Parameter record holds \"110\" (line 7)"},
        {"a point that holds a matrix",
         global + two + Line("124,1.,0.,0.,0.,0.,1.,0.,0.,0.,0.,1.,0.;", 'P', 1, 1) +
             Line("116,4.,5.,6.;", 'P', 2, 3),
         "Directory entry 1 is entity 116, its Parameter record holds \"124\" (line 7)"},
        {"a record where its entry does not point",
         global + Entry(116, 1, 0, 1) + Entry(116, 1, 0, 3) + records,
         "The Parameter record of Directory entry 3 starts at Parameter line 2, where its "
         "Directory entry says line 1: the two sections disagree, as in a damaged or hand-edited "
         "file (line 8)"},
        {"an entry whose type is damaged",
         [&] {
             std::string entries = two;
             // A line takes 82 characters with its CR and LF, so the search starts at the third
             // Directory line, the first of entry 3. The new text also has 8 characters; any other
             // length would shift the columns behind it and damage more than the type.
             entries.replace(entries.find("     116", 2 * 82), 8, "     1x6");
             return global + entries + records + terminate;
         }(),
         "Directory entry 3 whose entity type is not a number (line 5)"},
        {"a file cut short", global + two + Line("116,1.,2.,3.;", 'P', 1, 1) + terminate,
         "The Terminate section counts 2 Parameter lines, the file holds 1 (line 8)"},
        {"a file cut short with its Terminate line",
         global + two + Line("116,1.,2.,3.;", 'P', 1, 1),
         "The file ends without its Terminate section: it was cut short (line 7)"},
        {"a string that runs past its record",
         global + two + Line("116,1.,2.,3.,5Habc;", 'P', 1, 1) + Line("116,4.,5.,6.;", 'P', 2, 3) +
             terminate,
         "A Parameter line of Directory entry 3 inside the record of entry 1 (line 8)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole list of errors is compared below, so those of the case before have to go
        // first.
        ui = {};
        EXPECT_EQ(Read(c.file), -1);
        EXPECT_EQ(ui.errors, std::vector<std::string>{"ReadIGES: 0 - " + c.error + " in " +
                                                      scratch.PathOf("in.igs")});
    }
    // The same file whole reads.
    ui = {};
    // Shows that the shared pieces are valid together, so that the refusals above come from the
    // damage done to them.
    ASSERT_EQ(Read(global + two + records + terminate), 0) << ui.errors.back();
    EXPECT_EQ(points.PointCount, 2);
}

// After its record's delimiter, an entry may carry a comment over further lines of its own.
TEST_F(Iges, CommentsAfterARecordAreNoRecord) {
    const std::string file =
        Global("1H,,1H;,,,,,32,38,7,308,15,,1.,2,2HMM;") + Entry(116, 1, 0, 1) +
        Entry(116, 2, 0, 3) + Entry(116, 4, 0, 5) + Line("116,1.,2.,3.;", 'P', 1, 1) +
        Line("116,4.,5.,6.;THE SECOND POINT, WITH A COMMENT", 'P', 2, 3) +
        Line("THAT RUNS OVER A FURTHER LINE;", 'P', 3, 3) + Line("116,7.,8.,9.;", 'P', 4, 5) +
        Line("S0000001G0000001D0000006P0000004", 'T', 1);
    ASSERT_EQ(Read(file), 0) << ui.errors.back();
    ASSERT_EQ(points.PointCount, 3);
    EXPECT_EQ(Point(3), (std::array<double, 3>{7, 8, 9}));
}

// The points of a subfigure definition are where its instances put them: scaled, moved, by the
// instance's matrix, nested instances composed; a definition no instance places gives none.
TEST_F(Iges, SubfiguresArePlacedByTheirInstances) {
    ASSERT_EQ(Read(test::SubfigureFile(2, 3, true)), 0) << ui.errors.back();
    std::vector<std::array<double, 3>> read;
    for (int32_t p = 1; p <= points.PointCount; ++p) {
        read.push_back(Point(p));
    }
    // The free point comes first, then the points of each instance. Definition A holds (1, 2, 3)
    // and (4, 5, 16). Scaled by 2 and moved by (10, 20, 30), the first becomes (12, 24, 36); the
    // quarter turn makes it (-2, 1, 3). Inside B it is moved to (2, 3, 4), then scaled by 3 and
    // raised by 100 to (6, 9, 112). The unplaced (99, 99, 99) is absent.
    EXPECT_EQ(read, (std::vector<std::array<double, 3>>{{7, 8, 9},
                                                        {12, 24, 36},
                                                        {18, 30, 62},
                                                        {-2, 1, 3},
                                                        {-5, 4, 16},
                                                        {6, 9, 112},
                                                        {15, 18, 151}}));
    // An instance of something that is no definition.
    std::string file = test::SubfigureFile(1, 1, false);
    file.replace(file.find("408,7,0.,0.,0.,1.;"), 18, "408,8,0.,0.,0.,1.;");
    ui = {};
    EXPECT_EQ(Read(file), -1);
    EXPECT_EQ(ui.errors, std::vector<std::string>{
                             "ReadIGES: 0 - A subfigure instance of Directory entry 8, which is no "
                             "definition (line 30) in " +
                             scratch.PathOf("in.igs")});
}

// Definitions that list each other's instances 300,000 times would place 9e10 points: the
// file is refused by counting, before one is placed, and an instance of an empty definition is
// walked once however often it is listed.
TEST_F(Iges, SubfiguresThatMultiplyAreCountedBeforeTheyArePlaced) {
    // Builds a whole file from pairs of entity type and Parameter text. Record i becomes Directory
    // entry 2 * i + 1, the number other records have to use to refer to it.
    const auto file = [](const std::vector<std::pair<int, std::string>>& records) {
        std::string directory, parameters;
        int line = 0;
        for (size_t i = 0; i < records.size(); ++i) {
            const int entry = 2 * static_cast<int>(i) + 1;
            // Done before the record's own lines are added: at this moment line counts the
            // Parameter lines so far, so line + 1 is where this record starts.
            directory += Entry(records[i].first, line + 1, 0, entry);
            // The fields over lines of 64 columns, each line ending at a delimiter.
            const std::string& text = records[i].second;
            for (size_t at = 0; at < text.size();) {
                size_t cut = std::min(text.size(), at + 64);
                if (cut < text.size()) {
                    // Goes back to the last delimiter within the 64 columns and keeps it on this
                    // line. This needs a delimiter in every such stretch, which the short fields
                    // used here provide; without one, cut would not move past at.
                    cut = text.find_last_of(",;", cut - 1) + 1;
                }
                parameters += Line(text.substr(at, cut - at), 'P', ++line, entry);
                at = cut;
            }
        }
        char terminate[40];
        std::snprintf(terminate, sizeof terminate, "S0000001G0000001D%07dP%07d",
                      2 * static_cast<int>(records.size()), line);
        return Line("Subfigures", 'S', 1) + Line("1H,,1H;,,,,,32,38,7,308,15,,1.,2,2HMM;", 'G', 1) +
               directory + parameters + Line(terminate, 'T', 1);
    };
    // A definition that lists one and the same entry the given number of times, so a small set of
    // entities can multiply.
    const auto listing = [](int entry, int times) {
        std::string text = "308,0,1HX," + std::to_string(times);
        for (int i = 0; i < times; ++i) {
            text += "," + std::to_string(entry);
        }
        return text + ";";
    };
    // A point (1), definitions 3, 7, 11 and their instances 5, 9, 13.
    ASSERT_EQ(Read(file({{116, "116,1.,2.,3.;"},
                         {308, "308,0,1HA,1,1;"},
                         {408, "408,3,0.,0.,0.,1.;"},
                         {308, listing(5, 300'000)},
                         {408, "408,7,0.,0.,0.,1.;"},
                         {308, listing(9, 300'000)},
                         {408, "408,11,0.,0.,0.,1.;"}})),
              -1);
    // No definition lists instance 13, so it starts the placing: definition 11 lists instance 9
    // 300,000 times, and definition 7 lists instance 5 as often, each time for one point. The size
    // is checked first because the next line uses the first error.
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_NE(ui.errors[0].find("Subfigure instances that place more than 4999998 points"),
              std::string::npos)
        << ui.errors[0];
    // The same with an empty definition at the bottom: the point alone, read at once.
    ui = {};
    // Definition 3 now lists nothing, so the point of entry 1 belongs to no definition and is read
    // as a free one. The number of placed points stays at 0 here and can't stop the work: walking
    // each of the 9e10 listings would never reach the limit, only take very long.
    ASSERT_EQ(Read(file({{116, "116,1.,2.,3.;"},
                         {308, "308,0,1HA,0;"},
                         {408, "408,3,0.,0.,0.,1.;"},
                         {308, listing(5, 300'000)},
                         {408, "408,7,0.,0.,0.,1.;"},
                         {308, listing(9, 300'000)},
                         {408, "408,11,0.,0.,0.,1.;"}})),
              0)
        << ui.errors.back();
    EXPECT_EQ(points.PointCount, 1);
}

// Points other entities use (subordinate switch 01 or 03: a plane's location, say) are no
// scan points: left out and counted, unless a subfigure instance places them; a file of such
// points alone is refused, saying why.
TEST_F(Iges, ConstructionPointsAreLeftOutAndCounted) {
    const auto dependent = [](std::string entry, const char* status) {
        // The status number is the ninth field, columns 65 to 72, so it starts at index 64. The
        // switch is its third and fourth digits: 00010000 holds 01 and 00030001 holds 03.
        entry.replace(64, 8, status);  // the status number of its first line
        return entry;
    };
    const std::string global = Global("1H,,1H;,,,,,32,38,7,308,15,,1.,2,2HMM;");
    const std::string records = Line("116,1.,2.,3.;", 'P', 1, 1) +
                                Line("116,4.,5.,6.;", 'P', 2, 3) + Line("116,7.,8.,9.;", 'P', 3, 5);
    const std::string terminate = Line("S0000001G0000001D0000006P0000003", 'T', 1);
    LeftOut leftOut;
    // Only the Directory changes between the calls, while the records and the Terminate line stay
    // the same. The count is cleared first, so that a number from the read before can't pass for
    // this one's.
    const auto read = [&](const std::string& directory) {
        leftOut = {};
        return ReadIGES(
            {.path = scratch.WriteFile("in.igs", global + directory + records + terminate),
             .leftOut = &leftOut},
            FileContext{points, ui});
    };
    ASSERT_EQ(read(Entry(116, 1, 0, 1) + dependent(Entry(116, 2, 0, 3), "00010000") +
                   dependent(Entry(116, 3, 0, 5), "00030001")),
              0)
        << ui.errors.back();
    EXPECT_EQ(points.PointCount, 1);
    EXPECT_EQ(Point(1), (std::array<double, 3>{1, 2, 3}));
    EXPECT_EQ(leftOut.constructionPoints, 2);
    // Logically dependent (02) is no construction point.
    ASSERT_EQ(read(Entry(116, 1, 0, 1) + dependent(Entry(116, 2, 0, 3), "00020000") +
                   Entry(116, 3, 0, 5)),
              0);
    // All three points are read now, which also shows that the single point of the first read was
    // replaced and not added to.
    EXPECT_EQ(points.PointCount, 3);
    EXPECT_EQ(leftOut.constructionPoints, 0);
    ui = {};
    // With every point dependent there is nothing to read, and the call fails instead of returning
    // an empty set as a success.
    EXPECT_EQ(read(dependent(Entry(116, 1, 0, 1), "00010000") +
                   dependent(Entry(116, 2, 0, 3), "00010000") +
                   dependent(Entry(116, 3, 0, 5), "00010000")),
              -1);
    EXPECT_EQ(ui.errors, std::vector<std::string>{
                             "ReadIGES: 1012 - No scan point in " + scratch.PathOf("in.igs") +
                             ": its 3 points are construction points that other entities use, "
                             "not measured points"});
    // Placed by an instance, a dependent point of a definition is a scan point.
    std::string subfigures = test::SubfigureFile(1, 1, false);
    // Both lines of an entry begin with the type. Going on from at + 160 passes over the second
    // line, which starts at 82, and stops just short of the next entry, which starts at 164, so
    // only first lines get the new status.
    for (size_t at = subfigures.find("     116"); at != std::string::npos;
         at = subfigures.find("     116", at + 160)) {
        if (subfigures[at + 72] == 'D') {
            subfigures.replace(at + 64, 8, "00010000");
        }
    }
    ui = {};
    ASSERT_EQ(ReadIGES({.path = scratch.WriteFile("sub.igs", subfigures), .leftOut = &leftOut},
                       FileContext{points, ui}),
              0)
        << ui.errors.back();
    // The seven points of the file less the free (7, 8, 9), which is dependent now and placed by
    // no instance. The other six come from the three placings of the two points in definition A.
    EXPECT_EQ(points.PointCount, 6);
}

TEST_F(Iges, OtherDelimitersAndNoDirectory) {
    // The first two Global strings name the delimiters: 1H; makes the semicolon separate fields
    // and 1H/ makes the slash end a record. A reader fixed on commas and semicolons would end this
    // record after 116. There is no Directory or Terminate line either, and the Parameter record
    // alone gives the point.
    ASSERT_EQ(
        Read(Global("1H;;1H/;;;;;32;38;7;308;15;;1.;1;2HIN/") + Line("116;1.;2.;3./", 'P', 1, 1)),
        0)
        << (ui.errors.empty() ? "" : ui.errors.back());
    ASSERT_EQ(points.PointCount, 1);
    EXPECT_EQ(Point(1), (std::array<double, 3>{25.4, 2 * 25.4, 3 * 25.4}));
}

// Records that other writers end with the file instead of their delimiter.
TEST_F(Iges, MissingDelimitersAtTheEnd) {
    // Both the Global section and the last Parameter record stop without a semicolon, so the end
    // of the section has to end them. The unit, the last field of the Global section, must still
    // count: the factor 25.4 below depends on it.
    ASSERT_EQ(Read(Global("1H,,1H;,,,,,32,38,7,308,15,,1.,1,2HIN") +
                   Line("116,1.,2.,3.;", 'P', 1, 1) + Line("116,4.,5.,6.", 'P', 2, 3)),
              0)
        << (ui.errors.empty() ? "" : ui.errors.back());
    ASSERT_EQ(points.PointCount, 2);
    EXPECT_EQ(Point(2), (std::array<double, 3>{4 * 25.4, 5 * 25.4, 6 * 25.4}));
}

TEST_F(Iges, CompressedAndForeignLinesAreRefused) {
    const std::string path = scratch.PathOf("in.igs");
    EXPECT_EQ(Read(Line("", 'S', 1) + Line("compressed", 'C', 1)), -1);
    EXPECT_EQ(Read("just some text\n"), -1);
    // ui is not cleared between the two reads, so their errors stand in the list in the order of
    // the calls.
    EXPECT_EQ(
        ui.errors,
        (std::vector<std::string>{
            "ReadIGES: 1008 - Compressed and binary IGES files are not read (line 2) in " + path,
            "ReadIGES: 1008 - Not a line of an IGES file: \"just some text\" (line 1) in " +
                path}));
    // A NUL byte where the section letter stands is no blank line to pass over.
    std::string nul = Line("116,1.,2.,3.;", 'P', 1, 1);
    // Index 72 is the section letter's place in column 73. The line keeps its length, so it can't
    // be refused for being short.
    nul[72] = '\0';
    EXPECT_EQ(Read(nul), -1);
    // The third error, after the two of the reads above.
    ASSERT_EQ(ui.errors.size(), 3u);
    EXPECT_NE(ui.errors[2].find("Not a line of an IGES file"), std::string::npos) << ui.errors[2];
}

TEST_F(Iges, WrittenFileReadsBackInEitherUnits) {
    // The second point holds the extremes: its y is the largest finite double, negated. Written
    // and read in the same unit it has to come back unchanged, since a factor of 25.4 would
    // already overflow it.
    test::SetPoints(points, {{1, -2, 3.25}, {1e-300, -1.7976931348623157e308, 0}});
    const std::string path = scratch.PathOf("out.igs");
    ASSERT_EQ(WriteIGES({.path = path, .inches = true}, FileContext{points, ui}), 0);
    ASSERT_EQ(ReadIGES({.path = path, .inchesWanted = true}, FileContext{points, ui}), 0);
    EXPECT_EQ(Point(1), (std::array<double, 3>{1, -2, 3.25}));
    EXPECT_EQ(Point(2)[1], -1.7976931348623157e308);
    // A point of ordinary size replaces the extremes for the read into millimetres: 1, -2 and 3.25
    // inches are 25.4, -50.8 and 82.55. The writer's inches setting names the unit and leaves the
    // numbers as they are.
    test::SetPoints(points, {{1, -2, 3.25}});
    ASSERT_EQ(WriteIGES({.path = path, .inches = true}, FileContext{points, ui}), 0);
    ASSERT_EQ(ReadIGES({.path = path}, FileContext{points, ui}), 0);
    EXPECT_EQ(Point(1), (std::array<double, 3>{25.4, -50.8, 82.55}));
}

TEST(SplitFields, CutsAtEveryDelimiter) {
    // Four delimiters would make five fields; three make four, the last of them empty because
    // nothing follows the final comma. Blanks around a field are kept, so trimming is left to the
    // caller.
    EXPECT_EQ(SplitFields(" a, b ,c,", ","), (std::vector<std::string>{" a", "b ", "c", ""}));
    EXPECT_EQ(SplitFields("", ","), (std::vector<std::string>{""}));
    EXPECT_EQ(SplitFields("x", ","), (std::vector<std::string>{"x"}));
}

// The expected coordinates are compared only where ok is true; in the failing cases the zeros
// merely fill the place.
struct XyzCase {
    const char* text;
    bool ok;
    std::array<double, 3> xyz;
};

TEST(ParseXYZ, ThreeCoordinatesFromACommaList) {
    // An empty coordinate and a missing one differ: "1,,3;" fails, while "1,2" succeeds and leaves
    // the coordinates it doesn't fill at 0.
    const XyzCase cases[] = {
        {"1.,2.,3.;", true, {1, 2, 3}},
        {"1,2,3,7;", true, {1, 2, 3}},       // a fourth parameter is ignored
        {"1,2,3,7,8;", true, {1, 2, 3}},     // four commas
        {"1,2,3,7,8,9;", false, {0, 0, 0}},  // a fifth overflows
        {"1,,3;", false, {0, 0, 0}},         // an empty coordinate
        {"1,2", true, {1, 0, 0}},            // the text after the last comma is not used
        {"1.5D+01, -2.5 ,3e0", true, {15, -2.5, 3}},
        {"x,2,3", false, {0, 0, 0}},
    };
    for (const XyzCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from -1 shows whether the call sets all three: for "1,2" y and z have to become
        // 0, which an untouched variable would not be.
        double x = -1, y = -1, z = -1;
        EXPECT_EQ(ParseXYZ(c.text, x, y, z), c.ok);
        if (c.ok) {
            EXPECT_EQ((std::array<double, 3>{x, y, z}), c.xyz);
        }
    }
}

}  // namespace
}  // namespace tervane
