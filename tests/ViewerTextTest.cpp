// The viewer's document and search without a window: line starts as the bytes arrive, files
// that are not text files, and finding with each option.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <sys/stat.h>

#include <string>

#include "RowName.h"
#include "ScratchDir.h"
#include "TextCells.h"
#include "TextDocument.h"
#include "TextSearch.h"

namespace tervane {
namespace {

std::vector<std::string> Lines(const TextDocument& doc) {
    std::vector<std::string> lines;
    for (int64_t i = 0; i < doc.LineCount(); ++i) {
        lines.emplace_back(
            doc.Bytes().substr(static_cast<size_t>(doc.LineStart(i)),
                               static_cast<size_t>(doc.LineEnd(i) - doc.LineStart(i))));
    }
    return lines;
}

using Strings = std::vector<std::string>;

TEST(TextDocument, LinesEndInLfCrLfOrCr) {
    const auto doc = TextDocument::FromText("a\nbb\r\nccc\rd\r\r\n\nlast");
    EXPECT_EQ(Lines(*doc), (Strings{"a", "bb", "ccc", "d", "", "", "last"}));
    EXPECT_EQ(doc->LineOf(0), 0);
    EXPECT_EQ(doc->LineOf(2), 1);  // "bb"
    EXPECT_EQ(doc->LineOf(5), 1);  // its LF
    EXPECT_EQ(doc->LineOf(6), 2);
    EXPECT_EQ(doc->LineOf(23), 6);     // past the end: the last line
    EXPECT_EQ(doc->LongestLine(), 4);  // "bb" and its CR LF, "ccc" and its CR, "last"
    // A tab may take eight columns: the scroll range reaches the end of a line of tabs.
    EXPECT_EQ(TextDocument::FromText("a\n\t\t\tb\nccc")->LongestLine(), 3 * 8 + 1 + 1);
    EXPECT_EQ(Lines(*TextDocument::FromText("")), Strings{""});
    EXPECT_EQ(Lines(*TextDocument::FromText("x\n")), (Strings{"x", ""}));
}

TEST(TextDocument, ReadsAFileInChunksWithoutLosingALineEnd) {
    test::ScratchDir scratch;
    // A CR LF split across the first two chunks read, and NUL bytes and invalid UTF-8 as data.
    std::string text(1 << 20, 'x');
    text[(1 << 20) - 1] = '\r';
    text += std::string("\nsecond\xff\0line\r\nthird", 20);
    text.insert(text.size() - 5, std::string(1, '\0'));
    const std::string path = scratch.WriteFile("big.txt", text);
    std::string error;
    const auto doc = TextDocument::Open(path, error);
    ASSERT_TRUE(doc) << error;
    doc->WaitComplete();
    EXPECT_EQ(doc->Loaded(), static_cast<int64_t>(text.size()));
    const Strings lines = Lines(*doc);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string((1 << 20) - 1, 'x'));
    EXPECT_EQ(lines[1], std::string("second\xff\0line", 12));
    EXPECT_EQ(lines[2], std::string("\0third", 6));
}

// The index keeps only some line starts: every line is still found where it starts and ends,
// for short and long lines, every kind of line end, read at once or in chunks.
TEST(TextDocument, EveryLineFoundThroughTheKeptStarts) {
    std::mt19937 random(5);
    std::string text;
    std::vector<int64_t> starts{0};
    const char* const ends[] = {"\n", "\r\n", "\r"};
    while (text.size() < (3u << 20)) {
        const int kind = static_cast<int>(random() % 100);
        // Mostly short lines, runs of empty ones, and now and then one far longer than 4 KiB.
        size_t length = kind < 30 ? 0 : kind < 97 ? random() % 80 : 5000 + random() % 70000;
        if (!text.empty() && text.back() == '\r') {
            length = std::max<size_t>(length, 1);  // else a LF would join the lone CR before
        }
        text.append(length, static_cast<char>('a' + random() % 26));
        text += ends[random() % 3];
        if (text.back() == '\r' && random() % 2 == 0) {
            text += "x";  // a CR alone, then text
            starts.push_back(static_cast<int64_t>(text.size()) - 1);
            text += "\n";
        }
        starts.push_back(static_cast<int64_t>(text.size()));
    }
    test::ScratchDir scratch;
    const std::string path = scratch.WriteFile("lines.txt", text);
    std::string error;
    const std::shared_ptr<TextDocument> read = TextDocument::Open(path, error);
    ASSERT_TRUE(read) << error;
    read->WaitComplete();
    for (const auto& doc : {std::shared_ptr<TextDocument>(TextDocument::FromText(text)), read}) {
        ASSERT_EQ(doc->LineCount(), static_cast<int64_t>(starts.size()));
        for (size_t line = 0; line < starts.size(); ++line) {
            ASSERT_EQ(doc->LineStart(static_cast<int64_t>(line)), starts[line]) << line;
        }
        for (int i = 0; i < 20000; ++i) {
            const auto offset = static_cast<int64_t>(random() % text.size());
            const auto line =
                std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin() - 1;
            ASSERT_EQ(doc->LineOf(offset), line) << offset;
        }
    }
}

TEST(TextDocument, OpensRegularFilesOnly) {
    test::ScratchDir scratch;
    std::string error;
    EXPECT_FALSE(TextDocument::Open(scratch.PathOf("missing.txt"), error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(TextDocument::Open(scratch.path.string(), error));
    EXPECT_EQ(error, "Is a directory");
    const std::string fifo = scratch.PathOf("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(TextDocument::Open(fifo, error));  // would block the window's thread
    EXPECT_EQ(error, "Not a regular file");
    EXPECT_FALSE(TextDocument::Open("/dev/zero", error));  // would never end
    // A file the system reports as empty shows as empty, however much it would produce.
    const auto proc = TextDocument::Open("/proc/self/status", error);
    ASSERT_TRUE(proc) << error;
    proc->WaitComplete();
    EXPECT_EQ(proc->Loaded(), 0);
}

struct FindRow {
    std::string name;
    std::string text, needle;
    int64_t start;
    int options;
    int64_t found;
};

void PrintTo(const FindRow& row, std::ostream* os) {
    *os << row.name;
}

class Finds : public testing::TestWithParam<FindRow> {};

TEST_P(Finds, TheFirstMatchAtOrAfterTheStart) {
    const FindRow& row = GetParam();
    EXPECT_EQ(FindText(row.text, row.needle, row.start, row.options), row.found);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Finds,
    testing::Values(
        FindRow{"AtTheVeryStart", "Point,1\nPoint,2", "Point", 0, 0, 0},
        FindRow{"StartPastAMatchFindsTheNext", "Point,1\nPoint,2", "Point", 1, 0, 8},
        FindRow{"CaseFoldedWithoutMatchCase", "x POINT y", "point", 0, 0, 2},
        FindRow{"MatchCaseSkipsOtherCase", "POINT point", "point", 0, kFindMatchCase, 6},
        FindRow{"WholeWordSkipsPartOfAWord", "points point", "point", 0, kFindWholeWord, 7},
        FindRow{"WholeWordAtTheEnds", "point", "point", 0, kFindWholeWord, 0},
        FindRow{"WholeWordNextToPunctuation", "x,point;", "POINT", 0, kFindWholeWord, 2},
        FindRow{"WholeWordNotBesideADigit", "point2 point", "point", 0, kFindWholeWord, 7},
        FindRow{"BothOptions", "Point point POINT", "POINT", 0, kFindWholeWord | kFindMatchCase,
                12},
        FindRow{"NotFound", "abc", "abd", 0, 0, -1},
        FindRow{"NeedleAtTheLastPlace", "abcabd", "abd", 0, 0, 3},
        FindRow{"StartBeyondTheText", "abc", "c", 4, 0, -1},
        FindRow{"NegativeStartFromTheBeginning", "abc", "a", -1, 0, 0},
        FindRow{"EmptyNeedleFindsNothing", "abc", "", 0, 0, -1},
        FindRow{"LongerThanTheText", "ab", "abc", 0, 0, -1},
        FindRow{"NonLettersAreNotFolded", "[x] {x}", "{X}", 0, 0, 4},
        FindRow{"AcrossLineEnds", "a\r\nb", "\r\nb", 0, 0, 1},
        FindRow{"PastNulBytes", std::string("\0\0abc", 5), "ABC", 0, 0, 2},
        FindRow{"Utf8Exactly", "Maß Mass", "Maß", 1, 0, -1},
        FindRow{"Utf8Letters", "Größe", "öß", 0, 0, 2}),
    test::RowName());

TEST(FindText, ScansPastSixteenByteRunsInBothCases) {
    std::string text(1000, 'q');
    text.replace(733, 4, "NeEd");
    EXPECT_EQ(FindText(text, "need", 0, 0), 733);
    EXPECT_EQ(FindText(text, "need", 0, kFindMatchCase), -1);
    EXPECT_EQ(FindText(text, "NeEd", 0, kFindMatchCase), 733);
}

// Control bytes take one column each, as many as they are: a long run of them is counted and
// cut like any text, with what follows in its column.
TEST(TextCells, ControlBytesCountAsOneColumnEach) {
    const std::string line = std::string(40, '\0') + "\xC3\xA9x\t|";
    const auto end = static_cast<int64_t>(line.size());
    EXPECT_EQ(ColumnOf(line, 0, 42), 41);       // the "x" after forty NULs and the "é"
    EXPECT_EQ(ColumnOf(line, 0, end - 1), 48);  // the tab reaches column 48
    EXPECT_EQ(CellsBetween(line, 0, end), 44);
    EXPECT_EQ(OffsetAtColumn(line, 0, end, 41), 42);
    EXPECT_EQ(OffsetAtColumn(line, 0, end, 45), 43);  // inside the tab
    EXPECT_EQ(ShownText(line, 0, end, 38, 12).toStdU16String(), u"\u2400\u2400\u00E9x      |");
}

// The places kept along a long line give every count the walk from the line's start gives:
// a line of several steps mixing plain runs, tabs, UTF-8, stray bytes and NUL bytes, behind a
// short line, asked at offsets and columns in any order, marks and steps included.
TEST(TextCells, KeptPlacesCountAsTheWholeLine) {
    std::mt19937 random(7);
    std::string text = "short\tline\n";
    const auto lineStart = static_cast<int64_t>(text.size());
    const std::string pieces[] = {"x",
                                  "1.5,",
                                  "\t",
                                  "\xC3\xA9",
                                  "\x80",
                                  std::string(1, '\0'),
                                  "\xE2\x82\xAC",
                                  "\xF0\x9F\x98\x80",
                                  "\xE2\x80\x8B",
                                  std::string(97, 'y')};
    while (text.size() < (size_t{3} << 20) + 12345) {
        text += pieces[random() % std::size(pieces)];
    }
    const auto lineEnd = static_cast<int64_t>(text.size());
    text += "\nlast";
    std::vector<int64_t> cellStarts;
    for (int64_t p = lineStart; p < lineEnd; p = NextCell(text, p)) {
        cellStarts.push_back(p);
    }
    const int64_t width = ColumnOf(text, lineStart, lineEnd);
    std::vector<int64_t> offsets = {lineStart, lineEnd};
    std::vector<int64_t> columns = {0, width - 1, width, width + 5};
    for (int i = 0; i < 60; ++i) {
        offsets.push_back(cellStarts[random() % cellStarts.size()]);
        columns.push_back(static_cast<int64_t>(random() % width));
    }
    CellMarks marks;
    for (const int64_t offset : offsets) {
        const CellPlace place =
            WalkCells(text, marks.ByOffset(text, lineStart, lineEnd, offset), offset);
        ASSERT_EQ(place.column, ColumnOf(text, lineStart, offset)) << offset;
        ASSERT_EQ(place.cells, CellsBetween(text, lineStart, offset)) << offset;
    }
    for (const int64_t column : columns) {
        const CellPlace from = marks.ByColumn(text, lineStart, lineEnd, column);
        ASSERT_EQ(OffsetAtColumn(text, from, lineEnd, column),
                  OffsetAtColumn(text, lineStart, lineEnd, column))
            << column;
        ASSERT_EQ(ShownText(text, from, lineEnd, column, 30),
                  ShownText(text, lineStart, lineEnd, column, 30))
            << column;
    }
    // A short line keeps nothing: it is counted from its start.
    EXPECT_EQ(marks.ByOffset(text, 0, 10, 8).offset, 0);

    // A file still loading may end inside a UTF-8 sequence where a place would be kept (every
    // megabyte); what the later bytes complete is counted as one cell all the same.
    const int64_t step = int64_t{1} << 20;
    const std::string loading =
        std::string(step - 1, 'x') + "\xE2\x82\xAC" + std::string(step, 'y');
    const auto loaded = static_cast<int64_t>(loading.size());
    CellMarks growing;
    growing.ByOffset(std::string_view(loading).substr(0, step + 1), 0, step + 1, step);
    const CellPlace end = WalkCells(loading, growing.ByOffset(loading, 0, loaded, loaded), loaded);
    EXPECT_EQ(end.cells, CellsBetween(loading, 0, loaded));
    EXPECT_EQ(end.cells, 2 * step);
}

struct ShownCase {
    std::string name;
    std::string bytes;
    std::u16string shown;
};

class ShownCells : public testing::TestWithParam<ShownCase> {};

// A file shows as it is: bytes that are no UTF-8 as Windows-1252, format and bidirectional
// controls as a visible sign that does nothing.
TEST_P(ShownCells, ShowTheBytesAsTheyAre) {
    const ShownCase& c = GetParam();
    const QString shown = ShownText(c.bytes, 0, static_cast<int64_t>(c.bytes.size()), 0, 80);
    EXPECT_EQ(shown.toStdU16String(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownCells,
    testing::Values(ShownCase{"Ascii", "x,1.5", u"x,1.5"},
                    ShownCase{"Utf8", "caf\xC3\xA9", u"caf\u00E9"},
                    ShownCase{"Windows1252Letter", "caf\xE9 1", u"caf\u00E9 1"},
                    ShownCase{"Windows1252Euro",
                              "\x80"
                              "5",
                              u"\u20AC"
                              "5"},
                    ShownCase{"NoWindows1252Character", "\x81", u"\uFFFD"},
                    ShownCase{"ControlPicture", "a\x01", u"a\u2401"},
                    ShownCase{"NulEscDelAndATab", std::string("\0a\x1b\t\x7f", 5),
                              u"\u2400a\u241B     \u2421"},
                    ShownCase{"RightToLeftOverride",
                              "12\xE2\x80\xAE"
                              "34,56",
                              u"12\u25C7"
                              "34,56"},
                    ShownCase{"ZeroWidthSpace",
                              "1\xE2\x80\x8B"
                              "2",
                              u"1\u25C7"
                              "2"}),
    test::RowName());

}  // namespace
}  // namespace tervane
