/*
 * Writes small files into a scratch folder, runs ReadCSV and WriteCSV on them, and compares the
 * resulting points, file bytes, error texts and status calls with exact expectations. The Csv
 * fixture ties this together: its helpers pass one point set and one recording interface to the
 * reader and the writer, so a test can write the set out, read it back and look at both
 * afterwards. The reader works out the separators, the columns and a possible header from the
 * content, which is why many tests are tables of file texts run through one loop. Since the
 * interface keeps what it has recorded, such loops clear it wherever they count its calls or
 * compare its whole lists.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "Csv.h"
#include "NumberText.h"
#include "PointSet.h"
#include "RecordingFileUi.h"
#include "ScratchDir.h"
#include "TextInput.h"

namespace tervane {
namespace {

namespace fs = std::filesystem;

// GoogleTest makes a new fixture object for each test, so the set, the recordings, the switches
// and the scratch folder carry nothing over from one test to the next. Within a test they do
// persist, and several tests rely on that to see what a second read does to an already filled set.
class Csv : public testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return scratch.PathOf(name); }
    std::string WriteFile(const std::string& name, const std::string& content) const {
        return scratch.WriteFile(name, content);
    }
    void SetPoints(std::initializer_list<std::array<double, 3>> xyz) {
        test::SetPoints(points, xyz);
    }

    // Points are numbered from 1, and the table takes the column first: ScanPoints(0, n) is the x
    // of point n.
    std::array<double, 3> Point(int32_t n) const {
        return {points.ScanPoints(0, n), points.ScanPoints(1, n), points.ScanPoints(2, n)};
    }

    // Returns the reader's own result, 0 for success and -1 for a reported failure. Whether the
    // read replaces or extends the set comes from the `append` member, not from an argument, so a
    // test sets it before calling.
    int16_t Read(const std::string& path, bool inchesWanted = false, bool fileInches = false,
                 const Caption& caption = std::nullopt) {
        return ReadCSV({.path = path,
                        .inchesWanted = inchesWanted,
                        .fileInches = fileInches,
                        .append = append,
                        .caption = caption},
                       FileContext{points, ui, showStatus});
    }
    int16_t Write(const std::string& path, const Caption& caption = std::nullopt) {
        return WriteCSV({.path = path, .caption = caption}, FileContext{points, ui, showStatus});
    }

    test::ScratchDir scratch;
    ScanPointSet points;
    test::RecordingFileUi ui;
    // Handed to the reader and the writer in their context; when false, no status line is shown
    // but errors are still reported.
    bool showStatus = true;
    bool append = false;
};

// A number that is not negative gets a blank in the place of the sign, and a zero before the
// decimal point is dropped: 0.5 is written as " .5" and -0.75 as "-.75". The comparison covers the
// whole file, so a change of blank, line end or zero shows up here.
TEST_F(Csv, WritesSignedBlankLinesEndedByCrLf) {
    SetPoints({{1.5, -2, 0}, {12.25, 0.5, -0.75}});
    ASSERT_EQ(Write(PathOf("out.csv")), 0);
    EXPECT_EQ(test::ReadFile(PathOf("out.csv")), " 1.5,-2, 0\r\n 12.25, .5,-.75\r\n");
    EXPECT_TRUE(ui.errors.empty());
}

// A file of no bytes is a valid empty scan and reads with 0, whereas a file holding only a line
// end is refused with error 1012 in the table of bad input below.
TEST_F(Csv, EmptySetWritesEmptyFileAndEmptyFileReadsNoPoints) {
    SetPoints({});
    ASSERT_EQ(Write(PathOf("empty.csv")), 0);
    EXPECT_EQ(fs::file_size(PathOf("empty.csv")), 0u);

    // One point is put in first, so that a count of 0 after the read proves the set was emptied
    // and not merely left as it was.
    SetPoints({{1, 2, 3}});
    ASSERT_EQ(Read(PathOf("empty.csv")), 0);
    EXPECT_EQ(points.PointCount, 0);
}

// The comparisons are exact, so the reader has to multiply by these very factors: 10 mm times
// 0.03937007874015748 going to inches, and 10 inches times 25.4 = 254 going to millimetres.
TEST_F(Csv, ConvertsFileUnitsIntoUnitsWanted) {
    const std::string path = WriteFile("mm.csv", "10,20,30\r\n");
    ASSERT_EQ(Read(path, /*inchesWanted=*/true, /*fileInches=*/false), 0);
    EXPECT_EQ(Point(1), (std::array<double, 3>{10 * 0.03937007874015748, 20 * 0.03937007874015748,
                                               30 * 0.03937007874015748}));
    ASSERT_EQ(Read(path, /*inchesWanted=*/false, /*fileInches=*/true), 0);
    EXPECT_EQ(Point(1), (std::array<double, 3>{254, 508, 762}));
}

TEST_F(Csv, APointALine) {
    // The layouts differ only in separators, blank lines, number forms and endings; each has to
    // give the points (1,2,3) and (4,5,6). A comma at the end of a line adds no empty fourth
    // value, although an empty field between two commas is an error.
    const std::pair<const char*, std::string> layouts[] = {
        {"lines", "1,2,3\r\n4,5,6\r\n"},
        {"blanks and tabs", " 1 , 2 ,3\t\r\n4 5\t6"},
        {"blank line between", "1,2,3\r\n\r\n4,5,6\r\n"},
        {"empty lines at the end", "1,2,3\r\n4,5,6\r\n\r\n  \r\n"},
        {"trailing comma", "1,2,3,\n4,5,6,\n"},
        {"exponent and sign forms", "1E0,+2,3.0e+00\n.4e1,5.,6\n"},
        {"an end-of-file byte", "1,2,3\r\n4,5,6\r\n\x1A"},
        {"a plain number of any length", "1." + std::string(2000, '0') + "1,2,3\n4,5,6\n"},
    };
    for (const auto& [name, content] : layouts) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Read(WriteFile("p.csv", content)), 0)
            << (ui.errors.empty() ? "" : ui.errors.back());
        ASSERT_EQ(points.PointCount, 2);
        // The layout with 2000 zeros before its last digit is not exactly 1 as written, so the
        // first x is allowed a tiny difference.
        EXPECT_NEAR(Point(1)[0], 1, 1e-15);
        EXPECT_EQ(Point(1)[1], 2);
        EXPECT_EQ(Point(2), (std::array<double, 3>{4, 5, 6}));
    }
}

// A plain number is a number, however many digits it has, as every reader takes it.
TEST_F(Csv, APlainNumberOfAnyLengthIsANumber) {
    // The value is far below the smallest double and has to become 0 instead of an out-of-range
    // error. The third number, 1 followed by 300 zeros, still fits and has to be exactly 1e300.
    // The equality below takes 0 and -0.0 as the same.
    const std::string tiny = "0." + std::string(2000, '0') + "1";
    ASSERT_EQ(Read(WriteFile("long.csv", tiny + ",-" + tiny + ",1" + std::string(300, '0') + "\n")),
              0)
        << (ui.errors.empty() ? "" : ui.errors.back());
    EXPECT_EQ(Point(1), (std::array<double, 3>{0, -0.0, 1e300}));
}

// Spreadsheets head their columns: a single first line of names is skipped, and the status
// line says so.
TEST_F(Csv, AFirstLineOfNamesIsAHeader) {
    for (const char* header : {"x,y,z", "X;Y;Z", "\"X\",\"Y\",\"Z\"", "x y z", "X_mm,Y_mm,Z_mm"}) {
        SCOPED_TRACE(header);
        // Without this the status lines of the earlier headers would still be there and the count
        // of two below would fail.
        ui = {};
        const std::string path = WriteFile("h.csv", std::string(header) + "\r\n1,2,3\r\n");
        ASSERT_EQ(Read(path), 0) << (ui.errors.empty() ? "" : ui.errors.back());
        ASSERT_EQ(points.PointCount, 1);
        EXPECT_EQ(Point(1), (std::array<double, 3>{1, 2, 3}));
        // The first line announces the reading, the second tells of the skipped header.
        ASSERT_EQ(ui.statusLines.size(), 2u);
        // The recording interface names a text by its number.
        EXPECT_EQ(ui.statusLines[1].rfind("Text 124306 ", 0), 0u) << ui.statusLines[1];
    }
}

// CSV files as spreadsheets and measuring software write them: ";" and decimal commas, a point
// and its direction on each line, quoted values, headers naming the columns in any order
// (those no point keeps left out and named), a byte-order mark.
TEST_F(Csv, FilesOfSpreadsheetsAndMeasuringSoftware) {
    // In the row with the reordered header, the values 7;3;1;2;99;1;0;0 stand under No, Z, X, Y,
    // Intensity, K, J and I. That gives the point (1,2,3) and the direction (0,0,1), while No and
    // Intensity are handed back as left out, in the order of the file.
    const struct {
        const char* name;
        std::string content;
        std::vector<std::array<double, 3>> points;
        std::vector<std::array<double, 3>> directions;  // none: the set keeps none
        std::vector<std::string> leftOut;
    } rows[] = {
        {"semicolons and decimal commas",
         "12,5;-3,25;0,75\r\n-1,5;2;3,0\r\n",
         {{12.5, -3.25, 0.75}, {-1.5, 2, 3}},
         {},
         {}},
        {"quoted, with semicolons", "\"1,5\";\"2,25\";\"-3\"\n", {{1.5, 2.25, -3}}, {}, {}},
        {"quoted, with commas", "\"1.5\",\"2.25\",\"-3\"\n", {{1.5, 2.25, -3}}, {}, {}},
        {"a point and its direction",
         "1,2,3,0,0,1\n4,5,6,0.6,0.8,0\n",
         {{1, 2, 3}, {4, 5, 6}},
         {{0, 0, 1}, {0.6, 0.8, 0}},
         {}},
        {"a point and its direction, with semicolons",
         "1;2;3;0;0;1\n",
         {{1, 2, 3}},
         {{0, 0, 1}},
         {}},
        {"a header in another order, and columns no point keeps",
         "\xEF\xBB\xBFNo;\"Z\";X;Y;Intensity;K;J;I\n7;3;1;2;99;1;0;0\n",
         {{1, 2, 3}},
         {{0, 0, 1}},
         {"No", "Intensity"}},
        {"nx, ny and nz", "x,y,z,nx,ny,nz\n1,2,3,0,1,0\n", {{1, 2, 3}}, {{0, 1, 0}}, {}},
        {"a byte-order mark before points",
         "\xEF\xBB\xBF"
         "1,2,3\n",
         {{1, 2, 3}},
         {},
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ui = {};
        // Made anew for each row, so names left out by one file cannot appear in the result of the
        // next.
        LeftOut leftOut;
        ASSERT_EQ(ReadCSV({.path = WriteFile("s.csv", row.content), .leftOut = &leftOut},
                          FileContext{points, ui}),
                  0)
            << (ui.errors.empty() ? "" : ui.errors.back());
        ASSERT_EQ(points.PointCount, static_cast<int32_t>(row.points.size()));
        for (int32_t p = 1; p <= points.PointCount; ++p) {
            EXPECT_EQ(Point(p), row.points[static_cast<size_t>(p - 1)]);
        }
        // The same set serves every row. The last one has no directions and follows one that has
        // them, so the reader must also remove the direction table of an earlier file.
        ASSERT_EQ(points.ScanVectors.has_value(), !row.directions.empty());
        for (size_t p = 0; p < row.directions.size(); ++p) {
            for (int k = 0; k < 3; ++k) {
                // The direction sits in columns 3 to 5 of its table, and its rows are numbered
                // from 1 like the points.
                EXPECT_EQ((*points.ScanVectors)(k + 3, static_cast<int32_t>(p + 1)),
                          row.directions[p][static_cast<size_t>(k)]);
            }
        }
        EXPECT_EQ(leftOut.columns, row.leftOut);
    }
}

TEST_F(Csv, ReplaceEmptiesTheSetAndAppendFollowsIt) {
    points.PointCount = 0;
    // Far more points than the file holds, so that leftovers would show. The table's size is
    // checked as well as the count, because the two are kept separately.
    for (int i = 0; i < 500; ++i) {
        points.AddPoint();
    }
    ASSERT_EQ(Read(WriteFile("three.csv", "1,1,1\n2,2,2\n3,3,3\n")), 0);
    EXPECT_EQ(points.PointCount, 3);
    EXPECT_EQ(points.ScanPoints.Size(), 3);

    // From here on reads extend the set: the three points stay and the new ones become 4 and 5.
    append = true;
    ASSERT_EQ(Read(WriteFile("two.csv", "4,4,4\n5,5,5\n")), 0);
    ASSERT_EQ(points.PointCount, 5);
    EXPECT_EQ(Point(3), (std::array<double, 3>{3, 3, 3}));
    EXPECT_EQ(Point(4), (std::array<double, 3>{4, 4, 4}));
    EXPECT_EQ(Point(5), (std::array<double, 3>{5, 5, 5}));
}

// Enough points to cross the reader's and writer's buffers many times.
TEST_F(Csv, WrittenFileReadsBackTo15SignificantDigits) {
    // The fixed seed gives the same sequence of random bits on each run, so a failure can be
    // repeated.
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> coordinate(-2000.0, 2000.0);
    std::uniform_int_distribution<int> scale(-12, 12);
    points.PointCount = 0;
    const int32_t n = 150000;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t p = points.AddPoint();
        for (int k = 0; k < 3; ++k) {
            // The power of ten spreads the magnitudes from about 1e-12 to above 1e15, so that the
            // file holds both plain and very small or large numbers.
            points.ScanPoints(k, p) = coordinate(random) * std::pow(10.0, scale(random));
        }
    }
    // The read replaces the contents of `points`, so the values are copied beforehand. The count
    // and the table size are set separately, and the table must have its rows before they are
    // filled.
    ScanPointSet original;
    original.PointCount = n;
    original.ScanPoints.Resize(n);
    for (int32_t p = 1; p <= n; ++p) {
        std::copy_n(points.ScanPoints.Row(p), 3, original.ScanPoints.Row(p));
    }
    ASSERT_EQ(Write(PathOf("big.csv")), 0);
    // Guards the purpose of the test: if the buffer grew or the point count shrank, the file might
    // no longer span several buffers.
    EXPECT_GT(fs::file_size(PathOf("big.csv")), 2 * TextInput::kBufferSize);
    ASSERT_EQ(Read(PathOf("big.csv")), 0) << (ui.errors.empty() ? "" : ui.errors.back());
    ASSERT_EQ(points.PointCount, n);
    for (int32_t p = 1; p <= n; ++p) {
        for (int k = 0; k < 3; ++k) {
            // Compares the numbers as text, because a double can need 17 digits to come back bit
            // for bit and the file is only expected to keep 15.
            ASSERT_EQ(SignedBlankText(points.ScanPoints(k, p)),
                      SignedBlankText(original.ScanPoints(k, p)))
                << "point " << p;
        }
    }
}

// Whatever the writer writes reads back: the extremes of a double included.
TEST_F(Csv, ExtremeValuesReadBack) {
    constexpr double kMax = std::numeric_limits<double>::max();
    constexpr double kMin = std::numeric_limits<double>::min();
    constexpr double kTiny = std::numeric_limits<double>::denorm_min();
    // Rounded to 15 digits, the largest double would read 1.79769313486232E+308, which is beyond
    // the range, yet point 1 has to come back exactly. The smallest normal value may lose its last
    // digits, hence the relative tolerance of 1e-14 for it. The smallest denormal must return
    // exactly, and 1e-320 may be off by one denormal step.
    SetPoints({{kMax, -kMax, 0}, {kMin, -kMin, kTiny}, {-kTiny, 1e-320, -0.0}});
    ASSERT_EQ(Write(PathOf("extremes.csv")), 0);
    ASSERT_EQ(Read(PathOf("extremes.csv")), 0) << (ui.errors.empty() ? "" : ui.errors.back());
    ASSERT_EQ(points.PointCount, 3);
    EXPECT_EQ(Point(1), (std::array<double, 3>{kMax, -kMax, 0}));
    EXPECT_NEAR(Point(2)[0], kMin, kMin * 1e-14);
    EXPECT_NEAR(Point(2)[1], -kMin, kMin * 1e-14);
    EXPECT_EQ(Point(2)[2], kTiny);
    EXPECT_EQ(Point(3)[0], -kTiny);
    EXPECT_NEAR(Point(3)[1], 1e-320, kTiny);
}

// Two points of equal line length give progress 50 and 100, with the message loop served once for
// each step. A successful run destroys the status window; a failed one only hides it, as the bad
// input test checks.
TEST_F(Csv, ShowsStatusCaptionProgressAndFinishes) {
    const std::string path = WriteFile("p.csv", "1,2,3\n4,5,6\n");
    ASSERT_EQ(Read(path, false, false, std::string("Converting")), 0);
    EXPECT_EQ(ui.statusLines, std::vector<std::string>{"Reading " + ShortenPath(path, 43)});
    EXPECT_EQ(ui.captions, std::vector<std::string>{"Converting"});
    EXPECT_EQ(ui.progress, (std::vector<int>{50, 100}));
    EXPECT_EQ(ui.served, 2);
    EXPECT_EQ(ui.destroyed, 1);

    ui = {};
    ASSERT_EQ(Write(PathOf("o.csv")), 0);
    EXPECT_EQ(ui.statusLines,
              std::vector<std::string>{"Writing " + ShortenPath(PathOf("o.csv"), 43)});
    EXPECT_EQ(ui.progress, (std::vector<int>{50, 100}));
    EXPECT_EQ(ui.destroyed, 1);
}

TEST_F(Csv, HiddenStatusStillReportsErrors) {
    showStatus = false;
    EXPECT_EQ(Read(PathOf("missing.csv")), -1);
    EXPECT_TRUE(ui.statusLines.empty());
    EXPECT_EQ(ui.errors.size(), 1u);
}

struct BadInput {
    const char* name;
    std::string content;
    std::string error;  // with FILE for the file's path
    // Points in the set after the failed read: those of the lines before the bad one.
    int32_t pointCount;
};

TEST_F(Csv, BadInputIsReportedExactlyAndKeepsPointsReadSoFar) {
    // The first line of points settles the layout for the rest. After "1.5,2,3" only the commas
    // split "-1,5;2,25;3,0", giving the 4 values reported; had that line come first, ";" would
    // separate and the commas would be decimal marks. In "1,5 2,5 3,5" commas and blanks both
    // separate, hence 6 values. The strings holding NUL bytes are given their length (9 and 8), as
    // they would otherwise end at the first NUL.
    const BadInput cases[] = {
        {"empty field", "1,,3\n", "ReadCSV: 1001 - Not a number: \"\" (line 1) in FILE", 0},
        {"nan", "nan,1,2\n", "ReadCSV: 1001 - Not a number: \"nan\" (line 1) in FILE", 0},
        {"infinity", "1,2,-inf\n", "ReadCSV: 1001 - Not a number: \"-inf\" (line 1) in FILE", 0},
        {"a line of two, without a line end", "1,2,3\n4,5",
         "ReadCSV: 1011 - The line holds 2 values; a CSV scan file holds x,y,z on each line "
         "(line 2) in FILE",
         1},
        {"a probe direction after the point", "1,2,3\n1,2,3,0,0,1\n",
         "ReadCSV: 1011 - The line holds 6 values; a CSV scan file holds x,y,z on each line "
         "(line 2) in FILE",
         1},
        {"a point split over lines", "1,2\n3,4\n5,6\n",
         "ReadCSV: 1011 - The line holds 2 values; a CSV scan file holds x,y,z (or x,y,z,i,j,k) "
         "on each line (line 1) in FILE",
         0},
        {"a point without its direction among points with one", "1,2,3,0,0,1\n4,5,6\n",
         "ReadCSV: 1011 - The line holds 3 values; the lines of this file hold 6 (x,y,z,i,j,k) "
         "(line 2) in FILE",
         1},
        {"decimal commas", "1,5 2,5 3,5\n",
         "ReadCSV: 1011 - The line holds 6 values, numbers with decimal commas, it seems; a CSV "
         "scan file holds x,y,z with decimal points on each line (line 1) in FILE",
         0},
        {"decimal commas and semicolons after points", "1.5,2,3\n-1,5;2,25;3,0\n",
         "ReadCSV: 1011 - The line holds 4 values, numbers with decimal commas, it seems; a CSV "
         "scan file holds x,y,z with decimal points on each line (line 2) in FILE",
         1},
        {"points after semicolons and decimal commas", "-1,5;2,25;3,0\n1.5,2,3\n",
         "ReadCSV: 1011 - The line separates its values otherwise than with \";\", as the lines "
         "before it do (line 2) in FILE",
         1},
        {"both decimal marks in a field", "1,5;2.000,5;3\n",
         "ReadCSV: 1001 - Not a number: \"2.000,5\" (line 1) in FILE", 0},
        {"a header of some of x, y and z", "x;y;r\n1;2;3\n",
         "ReadCSV: 1009 - The header names some of x, y and z, not all (line 1) in FILE", 0},
        {"a header of 65 columns",
         [] {
             std::string header = "x,y,z";
             // Three coordinates and 62 further names make 65 columns, one more than the limit of
             // 64.
             for (int i = 0; i < 62; ++i) {
                 header += ",c" + std::to_string(i);
             }
             return header + "\n";
         }(),
         "ReadCSV: 1011 - The header names 65 columns; a CSV scan file holds at most 64 (line 1) "
         "in FILE",
         0},
        {"a header naming x twice", "x,y,z,x\n1,2,3,4\n",
         "ReadCSV: 0 - The header names the column \"x\" twice (line 1) in FILE", 0},
        {"a header's columns and a line of others", "z,x,y,intensity\n1,2,3\n",
         "ReadCSV: 1011 - The line holds 3 values; the lines of this file hold 4 (line 2) in FILE",
         0},
        {"a first line not all names", "x,y,3\n1,2,3\n",
         "ReadCSV: 1001 - Not a number: \"x\" (line 1) in FILE", 0},
        {"names after the first line", "1,2,3\nx,y,z\n",
         "ReadCSV: 1001 - Not a number: \"x\" (line 2) in FILE", 1},
        {"a text file", "hello, world!\n",
         "ReadCSV: 1001 - Not a number: \"hello\" (line 1) in FILE", 0},
        {"names only: a header, and nothing more", "hello world\n",
         "ReadCSV: 1012 - No point found in FILE: is it a CSV file?", 0},
        {"lone line end", "\n", "ReadCSV: 1012 - No point found in FILE: is it a CSV file?", 0},
        // As every reader says it: a spreadsheet renamed .csv is binary, not bad numbers.
        {"binary", std::string("1,2,\x01\x02\xff\0z", 9) + "\n",
         "ReadCSV: 1008 - Binary data, not text: \"1,2,\\x01\\x02\\xFF\\x00z\" (line 1) in FILE",
         0},
        {"a spreadsheet renamed", std::string("PK\x03\x04\x14\x00\x06\x00", 8),
         "ReadCSV: 1008 - Binary data, not text: \"PK\\x03\\x04\\x14\\x00\\x06\\x00\" (line 1) in "
         "FILE",
         0},
        {"huge garbage line", "1,2,3\n" + std::string(10 << 20, 'x') + "\n",
         "ReadCSV: 1006 - Line 2 is longer than 1048576 bytes in FILE", 1},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        ui = {};
        const std::string path = WriteFile("bad.csv", c.content);
        EXPECT_EQ(Read(path), -1);
        std::string expected = c.error;
        // Only the first FILE is replaced, and each expected text must contain one: if it were
        // missing, `replace` would throw.
        expected.replace(expected.find("FILE"), 4, path);
        EXPECT_EQ(ui.errors, std::vector<std::string>{expected});
        // The set is carried from case to case, so an expected 0 after a case that left 1 point
        // also shows that the reader empties the set before it fails.
        EXPECT_EQ(points.PointCount, c.pointCount);
        EXPECT_EQ(ui.hidden, 1);
        EXPECT_EQ(ui.destroyed, 0);
    }
}

// 1e307 inches are 2.54e308 mm, above the largest double of about 1.8e308. The message gives the
// number as it stands in the file's units, not the converted one. With inches wanted as well
// nothing is converted, and the same file reads well.
TEST_F(Csv, ValueOverflowingInConversionIsReported) {
    const std::string path = WriteFile("huge.csv", "1,2,3\r\n4,1e307,6\r\n");
    EXPECT_EQ(Read(path, /*inchesWanted=*/false, /*fileInches=*/true), -1);
    EXPECT_EQ(ui.errors,
              std::vector<std::string>{
                  "ReadCSV: 1003 - Number out of range: \"1E+307\" (line 2) in " + path});
    EXPECT_EQ(Read(path, /*inchesWanted=*/true, /*fileInches=*/true), 0);
}

// Only a regular file is read: a FIFO would wait for a writer for ever, a device never end.
TEST_F(Csv, UnopenableInputIsReportedWithSystemError) {
    ASSERT_EQ(::mkfifo(PathOf("fifo.csv").c_str(), 0600), 0);
    // The interface is not cleared between these four reads, so the reports gather in the order of
    // the calls and are compared as one list. The codes 2 and 21 are the system's errno values;
    // 1010 is the reader's own, for things that exist but are no regular file.
    EXPECT_EQ(Read(PathOf("missing.csv")), -1);
    EXPECT_EQ(Read(scratch.path.string()), -1);
    EXPECT_EQ(Read(PathOf("fifo.csv")), -1);
    EXPECT_EQ(Read("/dev/urandom"), -1);
    EXPECT_EQ(ui.errors, (std::vector<std::string>{
                             "ReadCSV: 2 - No such file or directory: " + PathOf("missing.csv"),
                             "ReadCSV: 21 - Is a directory: " + scratch.path.string(),
                             "ReadCSV: 1010 - Not a regular file (a FIFO): " + PathOf("fifo.csv"),
                             "ReadCSV: 1010 - Not a regular file (a character device): "
                             "/dev/urandom"}));
}

TEST_F(Csv, WriterRefusesPointsItHasNoCoordinatesFor) {
    SetPoints({{1, 2, 3}});
    // Raises the count alone, leaving coordinates for one point only. The writer must notice this
    // before it creates the file, which is why the last check wants no file at all, not even an
    // empty one.
    points.PointCount = 4;  // as after a Target read into the direction table
    EXPECT_EQ(Write(PathOf("o.csv")), -1);
    EXPECT_EQ(ui.errors,
              std::vector<std::string>{
                  "WriteCSV: 1004 - The point set holds 4 points but coordinates for only "
                  "1; nothing written to " +
                  PathOf("o.csv")});
    EXPECT_FALSE(fs::exists(PathOf("o.csv")));
}

}  // namespace
}  // namespace tervane
