// What a run's receipt says: its figures, its texts and JSON, and the receipts the three runs
// leave for the operator, the host's log and scripts.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "IgesLines.h"
#include "ImportRun.h"
#include "MergeRun.h"
#include "OutputToRun.h"
#include "PointSet.h"
#include "Receipt.h"
#include "RowName.h"
#include "RunFixture.h"

namespace tervane {
namespace {

struct BoxRow {
    std::string name;
    bool inches;
    std::array<double, 3> min, max;
    bool suspect;
};

void PrintTo(const BoxRow& row, std::ostream* os) {
    *os << row.name;
}

class Boxes : public testing::TestWithParam<BoxRow> {};

// A box over 50 m or under 1 µm across is no measuring machine's: the units answer may be
// wrong. One place (a single point) says nothing about units.
TEST_P(Boxes, SayWhenTheUnitsAnswerMayBeWrong) {
    const BoxRow& row = GetParam();
    Receipt receipt;
    receipt.inches = row.inches;
    receipt.summary.count = 2;
    receipt.summary.box = PointBox{row.min, row.max};
    EXPECT_EQ(receipt.UnitsSuspect(), row.suspect);
}

INSTANTIATE_TEST_SUITE_P(
    Receipt, Boxes,
    testing::Values(BoxRow{"carBodyInMm", false, {0, 0, 0}, {4500, 1800, 1400}, false},
                    BoxRow{"mmReadAsInches", true, {0, 0, 0}, {4500, 1800, 1400}, true},
                    BoxRow{"justUnder50m", false, {-25000, 0, 0}, {24999, 0, 0}, false},
                    BoxRow{"justOver50m", false, {-25000, 0, 0}, {25001, 0, 0}, true},
                    BoxRow{"over50mInInches", true, {0, 0, 0}, {0, 1969, 0}, true},
                    BoxRow{"tenthOfAMicrometre", false, {0, 0, 0}, {1e-4, 0, 0}, true},
                    BoxRow{"onePlace", false, {1, 2, 3}, {1, 2, 3}, false}),
    test::RowName());

TEST(Receipt, EmptySetHasNoBoxAndNoWarning) {
    ScanPointSet points;
    const PointSummary summary = Summarize(points, {WrittenNumbers::Kind::Decimals, 4});
    EXPECT_EQ(summary.count, 0);
    EXPECT_FALSE(summary.box);
    EXPECT_EQ(summary.largestChange, 0);
    const test::LanguageScope english;
    Receipt receipt;
    receipt.command = QStringLiteral("Import");
    receipt.outputFormat = QStringLiteral("USER");
    receipt.summary = summary;
    EXPECT_FALSE(receipt.UnitsSuspect());
    EXPECT_EQ(ReceiptText(receipt).toStdString(),
              "Sent 0 of 0 points to the host (mm).\nNo points.");
    EXPECT_TRUE(ReceiptObject(receipt)[QStringLiteral("boundingBox")].isNull());
}

// The largest change reads as an operator measures: none for an exact write, less than a
// nanometre rather than noise, else two digits as a decimal.
TEST(Receipt, LargestChangeReadsAsAMeasure) {
    const test::LanguageScope english;
    const struct {
        double change;
        bool bound;
        bool inches;
        const char* line;
    } rows[] = {
        {0, false, false,
         "Largest change made by the written numbers: none, every coordinate reads back exactly."},
        {5e-14, true, false,
         "Largest change made by the written numbers: less than a nanometre (at most 5e-14 mm)."},
        {5e-9, true, true,
         "Largest change made by the written numbers: less than a nanometre (at most 5e-09 in)."},
        {4.9999e-5, false, false, "Largest change made by the written numbers: 0.00005 mm."},
        {5e-5, true, false, "Largest change made by the written numbers: at most 0.00005 mm."},
        {0.0123, false, true, "Largest change made by the written numbers: 0.012 in."},
    };
    for (const auto& row : rows) {
        Receipt receipt;
        receipt.command = QStringLiteral("Import");
        receipt.outputFormat = QStringLiteral("USER");
        receipt.inches = row.inches;
        receipt.summary.count = 1;
        receipt.summary.box = PointBox{{0, 0, 0}, {1, 1, 1}};
        receipt.summary.largestChange = row.change;
        receipt.summary.changeIsBound = row.bound;
        const QStringList lines = ReceiptText(receipt).split(u'\n');
        EXPECT_TRUE(lines.contains(QString::fromUtf8(row.line))) << lines.join(u'\n').toStdString();
    }
}

TEST(Receipt, DecimalsChangeIsTheDistanceToTheWrittenDecimals) {
    EXPECT_NEAR(DecimalsChange(1.23456, 4), 4e-5, 1e-15);
    EXPECT_EQ(DecimalsChange(0.5, 4), 0);
    EXPECT_EQ(DecimalsChange(-2, 10), 0);
    // 2.00005 is a hair below its decimal text in binary: rounded down, the change is that
    // hair short of half the last place.
    EXPECT_LT(DecimalsChange(2.00005, 4), 5e-5);
    EXPECT_GT(DecimalsChange(2.00005, 4), 5e-5 - 1e-15);
    EXPECT_EQ(DecimalsChange(1e300, 4), 0);
}

// The summary's one pass over the rows (two at a time, the change by quick rounding where the
// values allow) agrees with the box and the changes taken value by value, for odd and even
// counts and for values too large for the quick rounding.
TEST(Receipt, SummaryAgreesWithEachValue) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> coordinate(-2000.0, 2000.0);
    for (const int32_t count : {1, 2, 3, 7, 1000}) {
        for (const double spread : {1.0, 1e9}) {
            ScanPointSet points;
            for (int32_t i = 0; i < count; ++i) {
                const int32_t p = points.AddPoint();
                for (int k = 0; k < 3; ++k) {
                    points.ScanPoints(k, p) = coordinate(random) * spread;
                }
            }
            for (const int decimals : {4, 10}) {
                const PointSummary summary =
                    Summarize(points, {WrittenNumbers::Kind::Decimals, decimals});
                double change = 0;
                for (int k = 0; k < 3; ++k) {
                    double low = HUGE_VAL, high = -HUGE_VAL;
                    for (int32_t p = 1; p <= count; ++p) {
                        const double v = points.ScanPoints(k, p);
                        low = std::min(low, v);
                        high = std::max(high, v);
                        change = std::max(change, DecimalsChange(v, decimals));
                    }
                    ASSERT_EQ(summary.box->min[k], low) << count << " axis " << k;
                    ASSERT_EQ(summary.box->max[k], high) << count << " axis " << k;
                }
                ASSERT_EQ(summary.largestChange, change)
                    << count << " points, spread " << spread << ", " << decimals;
            }
        }
    }
}

class Runs : public test::RunFixture<OutputToRun>, public testing::Test {
protected:
    Runs() {
        scratch.WriteFile("a.csv", "1,2,3\r\n4,6,8\r\n");
        scratch.WriteFile("b.ply",
                          "ply\nformat ascii 1.0\ncomment units inch\nelement vertex 1\n"
                          "property double x\nproperty double y\nproperty double z\n"
                          "end_header\n1 1 1\n");
    }
    QString Path(const std::string& name) const {
        return QString::fromStdString(scratch.PathOf(name));
    }
    template <class Run>
    const Receipt& Play(Run& r, const QString& commandLine) {
        EXPECT_EQ(r.FromCommandLine(commandLine), CommandMode::Playback);
        EXPECT_EQ(r.Run(false), test::kDone);
        EXPECT_TRUE(r.LastReceipt());
        return *r.LastReceipt();
    }
    // A settings file naming `receiptFile`, for the run's lifetime.
    void ReceiptSetting(const std::string& receiptFile) {
        qputenv("TERVANE_REGISTRY",
                QByteArray::fromStdString(scratch.WriteFile(
                    "s.reg",
                    "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvath\\Mensaro\\Settings]\n"
                    "\"ReceiptFile\"=\"" +
                        receiptFile + "\"\n")));
    }
    ~Runs() override { qunsetenv("TERVANE_REGISTRY"); }
};

// Output To from a file without units, into DXF's ten decimals: the source's chosen units, the
// box in the output's units, the change, the host's log and the JSON file all agree.
TEST_F(Runs, OutputToTellsEveryFigure) {
    ReceiptSetting(scratch.PathOf("receipt.json"));
    dialogue.hostInches = false;
    const Receipt& receipt = Play(run, Path("a.csv") + " /I," + Path("a.dxf"));
    ASSERT_EQ(receipt.sources.size(), 1);
    EXPECT_EQ(receipt.sources[0].format, "CSV");
    EXPECT_EQ(receipt.sources[0].millimetres, 25.4);
    EXPECT_FALSE(receipt.sources[0].stated);
    EXPECT_EQ(receipt.sources[0].points, 2);
    EXPECT_EQ(receipt.delivered, 2);
    EXPECT_EQ(receipt.outputFormat, "AutoCAD DXF");
    ASSERT_TRUE(receipt.summary.box);
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(receipt.summary.box->min[k], (k + 1) * 25.4);
    }
    EXPECT_DOUBLE_EQ(receipt.summary.box->max[2], 8 * 25.4);
    EXPECT_GT(receipt.summary.largestChange, 0);
    EXPECT_LT(receipt.summary.largestChange, 5e-11);

    const std::string text = ReceiptText(receipt).toStdString();
    EXPECT_EQ(text.substr(0, text.find("\nLargest")),
              "Read 2 points from " + scratch.PathOf("a.csv") + " (in, as chosen).\n" +
                  "Wrote 2 points to " + scratch.PathOf("a.dxf") + " (mm).\n" +
                  "Bounding box in mm: from (25.4, 50.8, 76.2) to (101.6, 152.4, 203.2), size "
                  "(76.2, 101.6, 127).");
    ASSERT_EQ(dialogue.notes.size(), 1u);
    EXPECT_EQ(dialogue.notes[0], text);

    std::stringstream json;
    json << std::ifstream(scratch.PathOf("receipt.json")).rdbuf();
    const QJsonObject object =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.str())).object();
    EXPECT_EQ(object, ReceiptObject(receipt));
    EXPECT_EQ(object["command"].toString(), "OutputTo");
    EXPECT_EQ(object["sources"][0]["units"].toString(), "in");
    EXPECT_EQ(object["output"]["format"].toString(), "AutoCAD DXF");
    EXPECT_EQ(object["boundingBox"]["size"][2].toDouble(), 127);
    EXPECT_FALSE(object["largestChangeIsBound"].toBool());
}

// Merge names both sources, one with the units its file states; the output is in inches.
TEST_F(Runs, MergeNamesEachSourceAndItsUnits) {
    dialogue.hostInches = true;
    MergeRun merge(dialogue, FileContext{points, ui});
    merge.LoadTexts();
    const Receipt& receipt =
        Play(merge, Path("a.csv") + " /M," + Path("b.ply") + "," + Path("c.csv"));
    ASSERT_EQ(receipt.sources.size(), 2);
    EXPECT_EQ(receipt.sources[0].millimetres, 1);
    EXPECT_FALSE(receipt.sources[0].stated);
    EXPECT_EQ(receipt.sources[1].millimetres, 25.4);
    EXPECT_TRUE(receipt.sources[1].stated);
    EXPECT_EQ(receipt.sources[1].points, 1);
    EXPECT_EQ(receipt.delivered, 3);
    EXPECT_TRUE(receipt.inches);
    EXPECT_TRUE(receipt.summary.changeIsBound);
    EXPECT_DOUBLE_EQ(receipt.summary.box->min[0], 1 / 25.4);
    EXPECT_NE(ReceiptText(receipt).indexOf(" (in, as the file states)."), -1);
}

// Import tells the points sent and the four decimals of the host's point commands; a millimetre
// file read as inches by mistake is flagged.
TEST_F(Runs, ImportTellsThePointsSentAndWarns) {
    scratch.WriteFile("far.csv", "0,0,0\r\n2000,0,0\r\n");
    ImportRun import(dialogue, FileContext{points, ui});
    import.LoadTexts();
    const Receipt& receipt = Play(import, Path("far.csv") + " /I,USER");
    EXPECT_EQ(receipt.delivered, 2);
    EXPECT_EQ(receipt.outputFormat, "USER");
    EXPECT_FALSE(receipt.summary.changeIsBound);
    EXPECT_TRUE(receipt.UnitsSuspect());  // 50.8 m
    const QString text = ReceiptText(receipt);
    EXPECT_NE(text.indexOf("Sent 2 of 2 points to the host (mm)."), -1) << text.toStdString();
    EXPECT_NE(text.indexOf("The points span 50800 mm, implausible for a measuring machine: the "
                           "units answer may be wrong."),
              -1)
        << text.toStdString();
}

// A receipt file that cannot be written is said, and the conversion stands.
TEST_F(Runs, AnUnwritableReceiptFileIsSaid) {
    ReceiptSetting(scratch.PathOf("no-such-folder/receipt.json"));
    Play(run, Path("a.csv") + " /M," + Path("b.csv"));
    EXPECT_TRUE(std::ifstream(scratch.PathOf("b.csv")).good());
    ASSERT_FALSE(dialogue.calls.empty());
    EXPECT_EQ(dialogue.calls.back().rfind("Message 48 : The receipt could not be written to " +
                                              scratch.PathOf("no-such-folder/receipt.json"),
                                          0),
              0u)
        << dialogue.calls.back();
}

// What a read leaves out on purpose is told: an IGES file's construction points.
TEST_F(Runs, ConstructionPointsLeftOutAreTold) {
    std::string dependent = test::Entry(116, 2, 0, 3);
    dependent.replace(64, 8, "00010000");
    scratch.WriteFile("c.igs", test::Line("S", 'S', 1) +
                                   test::Line("1H,,1H;,,,,,32,38,7,308,15,,1.,2,2HMM;", 'G', 1) +
                                   test::Entry(116, 1, 0, 1) + dependent +
                                   test::Line("116,1.,2.,3.;", 'P', 1, 1) +
                                   test::Line("116,4.,5.,6.;", 'P', 2, 3) +
                                   test::Line("S0000001G0000001D0000004P0000002", 'T', 1));
    const Receipt& receipt = Play(run, Path("c.igs") + "," + Path("c.csv"));
    ASSERT_EQ(receipt.sources.size(), 1);
    EXPECT_EQ(receipt.sources[0].points, 1);
    EXPECT_EQ(receipt.sources[0].constructionPoints, 1);
    EXPECT_NE(ReceiptText(receipt).indexOf("Left out 1 construction points of " + Path("c.igs")),
              -1)
        << ReceiptText(receipt).toStdString();
    EXPECT_EQ(ReceiptObject(receipt)["sources"][0]["constructionPointsLeftOut"].toInt(), 1);
}

// The receipt file never replaces a file of its run, a folder or a device: an input, the
// output, a folder and a FIFO named as the receipt, each with what becomes of it.
TEST_F(Runs, AReceiptFileReplacesNothingOfTheRun) {
    const std::string fifo = scratch.PathOf("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Held open for reading, so that writing through it does not wait.
    const int held = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(held, 0);
    const std::string input = test::ReadFile(scratch.PathOf("a.csv"));
    const struct {
        std::string receiptFile;
        std::string said;  // after "The receipt could not be written to FILE: "; "" for none
    } rows[] = {
        {scratch.PathOf("a.csv"), "it is " + scratch.PathOf("a.csv") + ", a file of this run"},
        {scratch.PathOf("b.csv"), "it is " + scratch.PathOf("b.csv") + ", a file of this run"},
        {scratch.PathOf(""), "it is a folder"},
        {fifo, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.receiptFile);
        ReceiptSetting(row.receiptFile);
        dialogue.calls.clear();
        Play(run, Path("a.csv") + " /M," + Path("b.csv"));
        const std::string said =
            "Message 48 : The receipt could not be written to " + row.receiptFile + ": " + row.said;
        EXPECT_EQ(!dialogue.calls.empty() && dialogue.calls.back().rfind(said, 0) == 0,
                  !row.said.empty())
            << (dialogue.calls.empty() ? "" : dialogue.calls.back());
        EXPECT_EQ(test::ReadFile(scratch.PathOf("a.csv")), input);
        const std::string output = test::ReadFile(scratch.PathOf("b.csv"));
        EXPECT_TRUE(!output.empty() && output.find('{') == std::string::npos) << output;
    }
    char json[2];
    EXPECT_EQ(::read(held, json, 2), 2);
    EXPECT_EQ(std::string(json, 2), "{\n");
    ::close(held);
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace tervane
