// What every format of the table that reads and writes must do, whatever its layout: read back
// what it wrote, survive a trip through CSV, read an empty set, take the file's units, and
// report bad input exactly. A format joins these tests by joining the table and giving its
// samples below.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "Csv.h"
#include "FormatTable.h"
#include "PointSet.h"
#include "PointSummary.h"
#include "RecordingFileUi.h"
#include "ScratchDir.h"

namespace tervane {
namespace {

// What the shared tests need to know of a format beyond its descriptor.
struct Samples {
    std::string extension;
    double relativeError;  // how far a value may move in a write and read: relative,
    double absoluteError;  // and absolute, for formats of a fixed number of decimals
    double csvTripError;   // relative; 0 where CSV's 15 digits hold all the format writes
    // Bad files and their reports, FILE standing for the path.
    std::string notANumber, notANumberReport;
    std::string endInsidePoint, endInsidePointReport;
    std::string outOfRange, outOfRangeReport;
};

// A line of an IGES file: 72 columns of data, the section letter and the line's number.
std::string IgesLine(std::string data, char section, int number) {
    data.resize(72, ' ');
    char sequence[9];
    std::snprintf(sequence, sizeof sequence, "%c%07d", section, number);
    return data + sequence + "\r\n";
}

const std::string kIgesGlobal = IgesLine("1H,,1H;,,,,,32,38,7,308,15,,1.,2,2HMM;", 'G', 1);

const std::string kDxfPoint = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nPOINT\r\n";

const std::string kPlyAscii =
    "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\n"
    "property float z\ncomment after the properties\nend_header\n";

const std::string kStepHead =
    "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n#10=SHAPE_REPRESENTATION('',(#100),#20);\n"
    "#20=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNIT_ASSIGNED_CONTEXT((#21))"
    "REPRESENTATION_CONTEXT('',''));\n#21=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
    "#100=GEOMETRIC_CURVE_SET('',(#101));\n";

const Samples kSamples[] = {
    {"csv", 1e-14, 0, 0, "1,2,3\n4,abc,6\n", "1001 - Not a number: \"abc\" (line 2) in FILE",
     "1,2,3\r\n4,5\r\n",
     "1011 - The line holds 2 values; a CSV scan file holds x,y,z on each line (line 2) in FILE",
     "1,2,3\n\n1e999,0,0\n", "1003 - Number out of range: \"1e999\" (line 3) in FILE"},
    {"cdl", 1e-14, 0, 0, "int\r\n\r\nPOINT 1,2,3\r\n  point 4, abc ,6\r\n",
     "1001 - Not a number: \"abc\" (line 4) in FILE", "",
     "1002 - The file is empty: no declaration line (line 1) in FILE",
     "int\r\nPOINT 1,2,3\r\nPOINT 1e999,0\r\n",
     "1003 - Number out of range: \"1e999\" (line 3) in FILE"},
    {"dxf", 1e-14, 5e-11, 1e-14, kDxfPoint + " 10\r\nabc\r\n",
     "1001 - Not a number: \"abc\" (line 8) in FILE", kDxfPoint + " 10\r\n1.0\r\n 20\r\n2.0\r\n",
     "1002 - Unexpected end of file inside point 1 (line 10) in FILE",
     kDxfPoint + " 10\r\n1e999\r\n", "1003 - Number out of range: \"1e999\" (line 8) in FILE"},
    {"igs", 1e-14, 0, 0, kIgesGlobal + IgesLine("116,1.,abc,3.;", 'P', 1),
     "1001 - Not a number: \"abc\" (line 2) in FILE", kIgesGlobal + IgesLine("116,1.,2.;", 'P', 1),
     "1002 - Point record with fewer than three coordinates (line 2) in FILE",
     kIgesGlobal + IgesLine("116,1.,2.,1.D999;", 'P', 1),
     "1003 - Number out of range: \"1.D999\" (line 2) in FILE"},
    {"nc", 1e-14, 5e-5, 0, "X1Y2Z3\r\nX-Y1\r\n", "1001 - Not a number: \"-\" (line 2) in FILE",
     "(first point)\r\nX1Y2\r\n", "1009 - The first point has no Z word (line 2) in FILE",
     "X1Y2Z3\r\nZ" + std::string(400, '9') + "\r\n",
     "1003 - Number out of range: \"" + std::string(40, '9') + "...\" (line 2) in FILE"},
    {"ply", 0, 0, 1e-14, kPlyAscii + "1 2 3\n4 abc 6\n",
     "1001 - Not a number: \"abc\" (line 10) in FILE", kPlyAscii + "1 2 3\n4 5\n",
     "1002 - The PLY header declares 2 vertex elements; the 10 bytes after it hold fewer (line 3) "
     "in FILE",
     kPlyAscii + "1 2 3\n1e999 0 0\n", "1003 - Number out of range: \"1e999\" (line 10) in FILE"},
    {"stp", 1e-14, 0, 0,
     kStepHead + "#101=CARTESIAN_POINT('',(1.,abc,3.));\nENDSEC;\nEND-ISO-10303-21;\n",
     "1001 - Not a number: \"abc\" (line 9) in FILE",
     kStepHead + "#101=CARTESIAN_POINT('',\n(1.,2.,",
     "1009 - The file ends inside a statement, before its \";\" (line 9) in FILE",
     kStepHead + "#101=CARTESIAN_POINT('',(1.,2.,1.E999));\nENDSEC;\nEND-ISO-10303-21;\n",
     "1003 - Number out of range: \"1.E999\" (line 9) in FILE"},
    {"trg", 1e-14, 0, 0, "MM\r\n1,2,x,0,0,1\r\n", "1001 - Not a number: \"x\" (line 2) in FILE",
     "MM\r\n1,2,3,0,0,1\r\n1,2,3,0,0\r\n", "0 - Text 124264 (line 3) in FILE",
     "IN\n1,2,3,0,0,1\n1e999,0,0,0,0,1\n",
     "1003 - Number out of range: \"1e999\" (line 3) in FILE"},
    {"xyz", 0, 0, 1e-14, "1 2 3\n4 abc 6\n", "1001 - Not a number: \"abc\" (line 2) in FILE",
     "1 2 3\n4 5\n",
     "1011 - The line holds 2 values; the lines of this file hold 3 (line 2) in FILE",
     "1 2 3\n1e999 0 0\n", "1003 - Number out of range: \"1e999\" (line 2) in FILE"},
};

const Samples* SamplesOf(const FileFormat& format) {
    for (const Samples& s : kSamples) {
        if (format.extensions.front() == s.extension) {
            return &s;
        }
    }
    return nullptr;
}

std::vector<const FileFormat*> ReadAndWritten() {
    std::vector<const FileFormat*> formats;
    for (const FileFormat* f : Formats()) {
        if (f->reader && f->writer) {
            formats.push_back(f);
        }
    }
    return formats;
}

class Conformance : public testing::TestWithParam<const FileFormat*> {
protected:
    void SetUp() override {
        format = GetParam();
        samples = SamplesOf(*format);
        ASSERT_NE(samples, nullptr) << "no samples for " << format->writerName;
    }

    std::string PathOf(const std::string& stem) const {
        return scratch.PathOf(stem + "." + samples->extension);
    }
    int16_t Read(const std::string& path, ScanPointSet& into, bool fileInches = false) {
        return format->reader({.path = path, .fileInches = fileInches}, FileContext{into, ui});
    }
    int16_t Write(const std::string& path, ScanPointSet& from) {
        return format->writer({.path = path, .probeRadius = 1}, FileContext{from, ui});
    }
    double Tolerance(double v) const {
        return std::fabs(v) * samples->relativeError + samples->absoluteError;
    }
    std::string Errors() const {
        std::string all;
        for (const std::string& e : ui.errors) {
            all += e + "\n";
        }
        return all;
    }

    // Points as a read of this format leaves them: with directions for a format written only
    // from itself (Target), whose writer writes them.
    // Coordinates up to 2000 times 10^±`spread`.
    void Fill(ScanPointSet& set, int32_t n, int spread = 6) const {
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> coordinate(-2000.0, 2000.0);
        std::uniform_int_distribution<int> scale(-spread, spread);
        set.PointCount = 0;
        set.ScanVectors.reset();
        for (int32_t i = 0; i < n; ++i) {
            const bool vectors = format->writtenOnlyFromItself;
            const int32_t p = vectors ? set.AddVectorPoint() : set.AddPoint();
            for (int k = 0; k < 3; ++k) {
                set.ScanPoints(k, p) = coordinate(random) * std::pow(10.0, scale(random));
                if (vectors) {
                    (*set.ScanVectors)(k, p) = set.ScanPoints(k, p);
                    (*set.ScanVectors)(k + 3, p) = coordinate(random) / 2000.0;
                }
            }
        }
    }

    const FileFormat* format = nullptr;
    const Samples* samples = nullptr;
    test::ScratchDir scratch;
    ScanPointSet points;
    test::RecordingFileUi ui;
};

TEST_P(Conformance, ReadsBackWhatItWrote) {
    Fill(points, 3000);
    ASSERT_EQ(Write(PathOf("out"), points), 0) << Errors();
    ScanPointSet back;
    ASSERT_EQ(Read(PathOf("out"), back), 0) << Errors();
    ASSERT_EQ(back.PointCount, points.PointCount);
    for (int32_t p = 1; p <= points.PointCount; ++p) {
        for (int k = 0; k < 3; ++k) {
            const double v = points.ScanPoints(k, p);
            ASSERT_NEAR(back.ScanPoints(k, p), v, Tolerance(v)) << "point " << p;
        }
        for (int k = 0; points.ScanVectors && k < 6; ++k) {
            const double v = (*points.ScanVectors)(k, p);
            ASSERT_NEAR((*back.ScanVectors)(k, p), v, Tolerance(v)) << "point " << p;
        }
    }
}

// The receipt's figure for what the written text does to the coordinates matches what a read
// of the file finds: the change itself for fixed decimals, a bound for significant digits
// (each to the last bit of the largest value), nothing for an exact form.
TEST_P(Conformance, SummaryTellsHowFarTheTextMovedThePoints) {
    Fill(points, 3000, 0);  // a machine's millimetres: the last bit far below the decimals
    ASSERT_EQ(Write(PathOf("out"), points), 0) << Errors();
    ScanPointSet back;
    ASSERT_EQ(Read(PathOf("out"), back), 0) << Errors();
    double moved = 0;
    double largest = 0;
    for (int32_t p = 1; p <= points.PointCount; ++p) {
        for (int k = 0; k < 3; ++k) {
            const double v = points.ScanPoints(k, p);
            moved = std::max(moved, std::fabs(back.ScanPoints(k, p) - v));
            largest = std::max(largest, std::fabs(v));
        }
    }
    const PointSummary summary = Summarize(points, format->written);
    ASSERT_EQ(summary.count, points.PointCount);
    // A read takes the double nearest the text: half a unit in the last place of its own.
    const double lastPlace = std::nextafter(largest, HUGE_VAL) - largest;
    switch (format->written.kind) {
        case WrittenNumbers::Kind::Exact:
            EXPECT_EQ(moved, 0);
            EXPECT_EQ(summary.largestChange, 0);
            break;
        case WrittenNumbers::Kind::Decimals:
            EXPECT_NEAR(summary.largestChange, moved, lastPlace);
            EXPECT_FALSE(summary.changeIsBound);
            break;
        case WrittenNumbers::Kind::Significant:
            EXPECT_LE(moved, summary.largestChange + lastPlace);
            EXPECT_GT(moved, summary.largestChange / 100) << "a bound far above the change";
            EXPECT_TRUE(summary.changeIsBound);
            break;
    }
}

// A file written, converted to CSV and written again holds the same points to the bit (its
// header may name the file and the time), or as near as CSV's 15 digits allow.
TEST_P(Conformance, SurvivesATripThroughCsv) {
    if (format->writtenOnlyFromItself) {
        GTEST_SKIP() << "written only from its own format";
    }
    Fill(points, 500);
    ASSERT_EQ(Write(PathOf("first"), points), 0) << Errors();
    ScanPointSet read;
    ASSERT_EQ(Read(PathOf("first"), read), 0) << Errors();
    const std::string csv = scratch.PathOf("between.csv");
    ASSERT_EQ(WriteCSV({.path = csv}, FileContext{read, ui}), 0) << Errors();
    ScanPointSet throughCsv;
    ASSERT_EQ(ReadCSV({.path = csv}, FileContext{throughCsv, ui}), 0) << Errors();
    ASSERT_EQ(Write(PathOf("again"), throughCsv), 0) << Errors();
    ScanPointSet first;
    ScanPointSet again;
    ASSERT_EQ(Read(PathOf("first"), first), 0) << Errors();
    ASSERT_EQ(Read(PathOf("again"), again), 0) << Errors();
    ASSERT_EQ(again.PointCount, first.PointCount);
    for (int32_t p = 1; p <= first.PointCount; ++p) {
        for (int k = 0; k < 3; ++k) {
            const double v = first.ScanPoints(k, p);
            ASSERT_NEAR(again.ScanPoints(k, p), v, std::fabs(v) * samples->csvTripError)
                << "point " << p;
        }
    }
}

// An empty file is the empty set; a file with anything in it but no point is reported, as no
// command can do anything with it (an empty set written in a format with a header is such).
TEST_P(Conformance, EmptySetWritesAFileThatReadsAsNoPointsOrSaysSo) {
    Fill(points, 0);
    ASSERT_EQ(Write(PathOf("empty"), points), 0) << Errors();
    ScanPointSet back;
    Fill(back, 3);
    if (std::filesystem::file_size(PathOf("empty")) == 0) {
        ASSERT_EQ(Read(PathOf("empty"), back), 0) << Errors();
        EXPECT_EQ(back.PointCount, 0);
        return;
    }
    EXPECT_EQ(Read(PathOf("empty"), back), -1);
    ASSERT_EQ(ui.errors.size(), 1u);
    // Each says it in its own words ("No POINT entities in model space" for a drawing).
    EXPECT_NE(ui.errors[0].find(": 1012 - No "), std::string::npos) << ui.errors[0];
    EXPECT_NE(ui.errors[0].find(PathOf("empty")), std::string::npos) << ui.errors[0];
}

TEST_P(Conformance, ReadsIntoTheUnitsWanted) {
    Fill(points, 10);
    ASSERT_EQ(Write(PathOf("inches"), points), 0) << Errors();
    if (StatesUnits(*format, PathOf("inches"))) {
        GTEST_SKIP() << "the file states its own units";
    }
    ScanPointSet millimetres;
    ASSERT_EQ(Read(PathOf("inches"), millimetres, /*fileInches=*/true), 0) << Errors();
    ASSERT_EQ(millimetres.PointCount, 10);
    for (int32_t p = 1; p <= 10; ++p) {
        const double v = points.ScanPoints(0, p) * 25.4;
        EXPECT_NEAR(millimetres.ScanPoints(0, p), v, Tolerance(v) * 25.4);
    }
}

TEST_P(Conformance, ReportsBadInputExactly) {
    const std::pair<const std::string*, const std::string*> cases[] = {
        {&samples->notANumber, &samples->notANumberReport},
        {&samples->endInsidePoint, &samples->endInsidePointReport},
        {&samples->outOfRange, &samples->outOfRangeReport},
    };
    for (const auto& [content, report] : cases) {
        SCOPED_TRACE(*report);
        ui = {};
        const std::string path = PathOf("bad");
        std::ofstream(path, std::ios::binary) << *content;
        ScanPointSet into;
        EXPECT_EQ(Read(path, into), -1);
        std::string expected = std::string(format->readerName) + ": " + *report;
        expected.replace(expected.find("FILE"), 4, path);
        EXPECT_EQ(ui.errors, std::vector<std::string>{expected});
        EXPECT_EQ(ui.hidden, 1);
        EXPECT_EQ(ui.destroyed, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Conformance, testing::ValuesIn(ReadAndWritten()),
                         [](const testing::TestParamInfo<const FileFormat*>& row) {
                             return std::string(row.param->extensions.front());
                         });

// Each format that only one command knows of joins the table with a reader or writer name.
TEST(FormatTable, EveryFormatIsNamedAndFoundByEachExtension) {
    for (const FileFormat* format : Formats()) {
        ASSERT_NE(format->writerName, nullptr);
        ASSERT_FALSE(format->extensions.empty());
        for (const std::string_view extension : format->extensions) {
            EXPECT_EQ(FindFormat(extension), format) << extension;
            EXPECT_EQ(FormatOfPath("/data/Part." + std::string(extension)), format);
        }
    }
    EXPECT_EQ(FindFormat("doc"), nullptr);
    EXPECT_EQ(FindFormat(""), nullptr);
}

TEST(FormatTable, ByExtensionReportsThroughTheGivenContext) {
    ScanPointSet points;
    test::RecordingFileUi ui;
    EXPECT_EQ(ReadByExtension({.path = "/data/probe.dat"}, FileContext{points, ui}), -1);
    EXPECT_EQ(WriteByExtension({.path = "/data/notes.doc"}, FileContext{points, ui}), -1);
    EXPECT_EQ(ui.errors,
              (std::vector<std::string>{
                  "Read: 1005 - No reader for this file's extension: /data/probe.dat",
                  "Write: 1005 - No writer for this file's extension: /data/notes.doc"}));
    EXPECT_EQ(ui.hidden, 2);
}

TEST(FormatTable, TargetIsWrittenOnlyFromTarget) {
    const FileFormat& csv = *FindFormat("csv");
    const FileFormat& target = *FindFormat("trg");
    EXPECT_TRUE(CanWrite(target, target));
    EXPECT_FALSE(CanWrite(csv, target));
    EXPECT_TRUE(CanWrite(target, csv));
    EXPECT_TRUE(CanWrite(csv, csv));
}

}  // namespace
}  // namespace tervane
