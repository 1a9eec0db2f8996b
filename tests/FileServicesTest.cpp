/*
 * Checks the services around reading and writing scan files: unit factors, path text, progress,
 * the status line, point storage and the folder for relative paths. Three of the functions are
 * driven by tables in which each row is a test of its own. The PointProgress test compares the bar
 * with ReadProgress, whose rounding has its own table. The last test runs a CSV file through
 * reader and writer on one FileContext, to show that both take relative paths in its folder.
 */
#include <gtest/gtest.h>

#include "RowName.h"

#include "Csv.h"
#include "FileRun.h"
#include "FileServices.h"
#include "PointSet.h"
#include "RecordingFileUi.h"
#include "ScratchDir.h"

namespace tervane {
namespace {

TEST(UnitsFactor, AllCombinations) {
    // The factors are compared exactly: 25.4 one way and the double for 1 / 25.4 the other way.
    // Equal units give exactly 1, so such values stay as they are.
    EXPECT_EQ(UnitsFactor(true, true), 1.0);
    EXPECT_EQ(UnitsFactor(false, false), 1.0);
    EXPECT_EQ(UnitsFactor(false, true), 25.4);
    EXPECT_EQ(UnitsFactor(true, false), 0.03937007874015748);
}

// The extension is expected in lower case and without its dot, and empty if there is no dot or
// nothing follows it.
struct ExtensionCase {
    const char* name;
    const char* path;
    const char* extension;
};

class FileExtensionCases : public testing::TestWithParam<ExtensionCase> {};

TEST_P(FileExtensionCases, Result) {
    EXPECT_EQ(FileExtension(GetParam().path), GetParam().extension);
}

INSTANTIATE_TEST_SUITE_P(Examples, FileExtensionCases,
                         testing::Values(ExtensionCase{"LowerCased", "/data/Part1.CSV", "csv"},
                                         ExtensionCase{"NoDot", "/data/Part1", ""},
                                         ExtensionCase{"DotLast", "/data/Part1.", ""},
                                         ExtensionCase{"DotInFolderName", "/data/scan.old/part.igs",
                                                       "igs"},
                                         ExtensionCase{"LastDotCounts", "/data/a.tar.NcC", "ncc"},
                                         ExtensionCase{"Empty", "", ""}),
                         test::RowName());

struct ShortenCase {
    const char* name;
    const char* path;
    int limit;
    const char* result;
};

class ShortenPathCases : public testing::TestWithParam<ShortenCase> {};

TEST_P(ShortenPathCases, Result) {
    EXPECT_EQ(ShortenPath(GetParam().path, GetParam().limit), GetParam().result);
}

// Folders give way to ".." from the front, and the file name stays. The limit is no hard cap: with
// 10, "/a/b/c/file.csv" loses all its folders and still comes out 18 characters long, more than
// its original 15.
INSTANTIATE_TEST_SUITE_P(
    Examples, ShortenPathCases,
    testing::Values(
        ShortenCase{"AllMiddlesCut", "/a/b/c/file.csv", 10, "/../../../file.csv"},
        ShortenCase{"FitsUnchanged", "/a/b/c/file.csv", 30, "/a/b/c/file.csv"},
        ShortenCase{"TwoPiecesNeverCut", "/file.csv", 3, "/file.csv"},
        ShortenCase{"RelativeFirstPieceKept", "scans/x/y/part.csv", 12, "scans/../y/part.csv"},
        ShortenCase{"KeepsFoldersNearTheFile", "/home/operator/scans/2026/december/part1.csv", 30,
                    "/../../scans/2026/december/part1.csv"},
        ShortenCase{"TrailingSlashIsNoPiece", "/aaaa/bbbb/cccc/", 8, "/../../cccc"},
        ShortenCase{"BlanksAroundPiecesTrimmed", "/a/ b /c/file.csv", 14, "/../b /c/file.csv"}),
    test::RowName());

struct ProgressCase {
    const char* name;
    uint64_t consumed, length;
    int percent;
};

class ReadProgressCases : public testing::TestWithParam<ProgressCase> {};

TEST_P(ReadProgressCases, RoundsHalfToEvenAndCaps) {
    EXPECT_EQ(ReadProgress(GetParam().consumed, GetParam().length), GetParam().percent);
}

// A half goes to the even neighbour: 1 of 200 is 0.5 and gives 0, 3 of 200 is 1.5 and gives 2, and
// 5 of 200 is 2.5 and gives 2. An empty file counts as 100 percent, as the ratio has no value
// there.
INSTANTIATE_TEST_SUITE_P(
    Examples, ReadProgressCases,
    testing::Values(ProgressCase{"Start", 0, 200, 0}, ProgressCase{"HalfDownToEven", 1, 200, 0},
                    ProgressCase{"HalfUpToEven", 3, 200, 2},
                    ProgressCase{"HalfStaysEven", 5, 200, 2}, ProgressCase{"TwoThirds", 2, 3, 67},
                    ProgressCase{"End", 200, 200, 100}, ProgressCase{"PastTheEnd", 300, 200, 100},
                    ProgressCase{"EmptyFile", 0, 0, 100}),
    test::RowName());

// The bar is only set when the percentage changes; it must still show ReadProgress of every
// position it passes.
TEST(PointProgress, ReaderProgressEqualsReadProgressAtEveryPosition) {
    // Short lengths jump over several percent in one step, while the longest stays on one
    // percentage for about a thousand positions.
    for (const uint64_t length :
         {uint64_t{1}, uint64_t{7}, uint64_t{200}, uint64_t{1000}, uint64_t{100003}}) {
        test::RecordingFileUi ui;
        PointProgress progress(ui);
        for (uint64_t consumed = 0; consumed <= length; ++consumed) {
            progress.Read(consumed, length);
            ASSERT_EQ(ui.progress.back(), ReadProgress(consumed, length))
                << consumed << " of " << length;
        }
        // Each call must count as served, even when the bar does not change. Positions 0 to length
        // make length + 1 calls.
        EXPECT_EQ(ui.served, static_cast<int>(length + 1));
    }
}

TEST(StatusLine, TextBlankAndPathShortenedTo50LessText) {
    test::RecordingFileUi ui;  // "Reading" is 7 characters: the path may have 43
    const std::string longPath = "/home/operator/measurements/2026/december/week50/part-0001.csv";
    EXPECT_EQ(StatusLine(ui, ids::kStatusReading, longPath),
              "Reading /../../../2026/december/week50/part-0001.csv");
    EXPECT_EQ(StatusLine(ui, ids::kStatusWriting, "/tmp/a.csv"), "Writing /tmp/a.csv");
}

TEST(PointTable, GrowsAcrossBlocksKeepingValuesAndZeroesReusedRows) {
    PointTable<3> table;
    const int32_t rows = PointTable<3>::kBlockRows * 2 + 5;
    table.Resize(rows);
    for (int32_t p = 1; p <= rows; ++p) {
        table(0, p) = p;
        table(2, p) = -p;
    }
    EXPECT_EQ(table(0, PointTable<3>::kBlockRows + 1), PointTable<3>::kBlockRows + 1);
    EXPECT_EQ(table(2, rows), -rows);
    table.Resize(3);
    EXPECT_EQ(table.Size(), 3);
    EXPECT_EQ(table(0, 3), 3);
    // Rows 4 and up held their numbers before the shrink and must be zero when they come back, in
    // the first block as in the second.
    table.Resize(PointTable<3>::kBlockRows + 2);
    EXPECT_EQ(table(0, 4), 0);  // no value left from before the shrink
    EXPECT_EQ(table(2, PointTable<3>::kBlockRows + 1), 0);
    table.Grow();
    EXPECT_EQ(table(0, PointTable<3>::kBlockRows + 3), 0);

    // Halfway through a block the next one is prepared on another thread; a table taking
    // another's place meanwhile keeps that table's rows and blocks.
    PointTable<3> other;
    other.Resize(PointTable<3>::kBlockRows / 2 + 1);
    other(1, PointTable<3>::kBlockRows / 2 + 1) = 7;
    table = std::move(other);
    EXPECT_EQ(table.Size(), PointTable<3>::kBlockRows / 2 + 1);
    EXPECT_EQ(table(1, PointTable<3>::kBlockRows / 2 + 1), 7);
    table.Resize(PointTable<3>::kBlockRows + 1);
    EXPECT_EQ(table(1, PointTable<3>::kBlockRows + 1), 0);
}

// Relative paths of a host on the bus are taken in its folder; the message names the path as
// the instruction gave it.
TEST(InFolder, RelativePathsJoinTheFolderOnly) {
    // A slash at the end of the folder is not doubled, and an empty path stays empty and does not
    // turn into the folder itself.
    EXPECT_EQ(InFolder("/host", "out/a.csv"), "/host/out/a.csv");
    EXPECT_EQ(InFolder("/host/", "a.csv"), "/host/a.csv");
    EXPECT_EQ(InFolder("/host", "/data/a.csv"), "/data/a.csv");
    EXPECT_EQ(InFolder("", "a.csv"), "a.csv");
    EXPECT_EQ(InFolder("/host", ""), "");

    test::ScratchDir scratch;
    scratch.WriteFile("in.csv", "1,2,3\n");
    ScanPointSet points;
    test::RecordingFileUi ui;
    const FileContext files{points, ui, false, scratch.path.string()};
    ASSERT_EQ(ReadCSV({.path = "in.csv"}, files), 0);
    ASSERT_EQ(WriteCSV({.path = "out.csv"}, files), 0);
    EXPECT_EQ(test::ReadFile(scratch.PathOf("out.csv")), " 1, 2, 3\r\n");
    EXPECT_EQ(ReadCSV({.path = "none.csv"}, files), -1);
    EXPECT_EQ(ui.errors,
              std::vector<std::string>{"ReadCSV: 2 - No such file or directory: none.csv"});
}

}  // namespace
}  // namespace tervane
