// Work in pieces on several threads, taken in order: the writers' files are byte for byte those
// of one thread, with the same progress, and a failure stops the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "FileRun.h"
#include "FormatTable.h"
#include "IgesLines.h"
#include "Pieces.h"
#include "PointSet.h"
#include "RecordingFileUi.h"
#include "ScratchDir.h"
#include "TextInput.h"

namespace tervane {
namespace {

// Exactly `threads` work threads while it lasts, even on a machine of fewer cores: a test of
// one thread against several must not compare one with one.
struct ThreadsScope {
    explicit ThreadsScope(int threads) { ForceWorkThreads(threads); }
    ~ThreadsScope() { ForceWorkThreads(0); }
};

TEST(Pieces, AreTakenInOrderWhateverTheThreads) {
    for (const int threads : {1, 2, 3, 8}) {
        std::string joined;
        PiecesInOrder(
            500, threads,
            [](int64_t piece, PieceBuffer& buffer) {
                const std::string text = std::to_string(piece) + ";";
                char* p = buffer.Reserve(text.size());
                std::copy(text.begin(), text.end(), p);
                buffer.Advance(p + text.size());
            },
            [&](int64_t, const PieceBuffer& buffer) { joined += buffer.View(); });
        std::string expected;
        for (int i = 0; i < 500; ++i) {
            expected += std::to_string(i) + ";";
        }
        EXPECT_EQ(joined, expected) << threads << " threads";
    }
}

TEST(Pieces, AFailureStopsTheRestAndIsThrownHere) {
    for (const bool inTake : {false, true}) {
        std::atomic<int64_t> made{0};
        int64_t takenCount = 0;
        EXPECT_THROW(PiecesInOrder(
                         100000, 4,
                         [&](int64_t piece, PieceBuffer&) {
                             ++made;
                             if (!inTake && piece == 10) {
                                 throw std::runtime_error("make");
                             }
                         },
                         [&](int64_t piece, const PieceBuffer&) {
                             ++takenCount;
                             if (inTake && piece == 10) {
                                 throw std::runtime_error("take");
                             }
                         }),
                     std::runtime_error);
        EXPECT_LE(takenCount, 11);
        EXPECT_LT(made.load(), 100) << "the threads went on after the failure";
    }
}

// Every writer that formats rows in pieces writes the same bytes and shows the same progress on
// one thread and on several, for a set of many pieces with an odd last one.
TEST(Pieces, WritersWriteTheSameFileOnEveryNumberOfThreads) {
    ScanPointSet points;
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> coordinate(-2000.0, 2000.0);
    for (int32_t i = 0; i < 100'003; ++i) {
        const int32_t p = points.AddVectorPoint();
        for (int k = 0; k < 6; ++k) {
            (*points.ScanVectors)(k, p) = k < 3 ? coordinate(random) : coordinate(random) / 2000;
        }
        for (int k = 0; k < 3; ++k) {
            // Now and then a point whose IGES record takes two lines.
            points.ScanPoints(k, p) = (*points.ScanVectors)(k, p) * (i % 997 == 5 ? 1e-290 : 1);
        }
    }
    // What is the same however written: the file without the date and time in its IGES
    // global section or its STEP header, which may differ by a second.
    const auto sameAcrossRuns = [](std::string content, const std::string& extension) {
        if (extension == "igs") {
            for (size_t line = 0; line + 82 <= content.size(); line += 82) {
                if (content[line + 72] == 'G') {
                    content.replace(line, 72, 72, '.');
                }
            }
        } else if (extension == "stp") {
            const size_t time = content.find("','20") + 3;
            content.replace(time, 19, 19, '.');
        }
        return content;
    };
    test::ScratchDir scratch;
    for (const std::string extension :
         {"csv", "cdl", "dxf", "nc", "ncc", "trg", "dat", "igs", "stp", "xyz"}) {
        std::string files[2];
        std::vector<int> progress[2];
        for (const int threads : {1, 4}) {
            const ThreadsScope scope(threads);
            test::RecordingFileUi ui;
            // One name in two folders: a STEP file names itself.
            const std::string folder = scratch.PathOf(std::to_string(threads));
            std::filesystem::create_directory(folder);
            const std::string path = folder + "/points." + extension;
            ASSERT_EQ(
                WriteByExtension({.path = path, .probeRadius = 1}, FileContext{points, ui, true}),
                0)
                << extension;
            std::stringstream content;
            content << std::ifstream(path, std::ios::binary).rdbuf();
            files[threads == 1 ? 0 : 1] = sameAcrossRuns(content.str(), extension);
            progress[threads == 1 ? 0 : 1] = ui.progress;
        }
        EXPECT_GT(files[0].size(), 1'000'000u) << extension;
        EXPECT_TRUE(files[0] == files[1]) << extension << " differs on four threads";
        EXPECT_EQ(progress[0], progress[1]) << extension;
    }
}

// Lines read a block at a time and cut on the work threads are the lines read one by one: the
// same text, numbers and bytes consumed after each, and the same refusal of a line longer than
// the buffer after the same lines; for any mix of line ends, blocks and pieces cut anywhere, a
// byte-order mark and a final end-of-file byte.
TEST(Pieces, LinesCutInBlocksAreTheLinesReadOneByOne) {
    struct Seen {
        std::vector<std::tuple<int64_t, std::string, uint64_t>> lines;
        std::string refusal;
        int64_t lastLine = 0;
        bool operator==(const Seen&) const = default;
    };
    const auto oneByOne = [](const std::string& path) {
        Seen seen;
        TextInput in(path);
        try {
            std::string_view line;
            while (in.NextLine(line)) {
                seen.lines.emplace_back(in.Line() - 1, std::string(line), in.Consumed());
            }
            seen.lastLine = in.LastLine();
        } catch (const FileError& e) {
            seen.refusal = e.description;
        }
        return seen;
    };
    const auto inPieces = [](const std::string& path) {
        Seen seen;
        TextInput in(path);
        try {
            ReadLinesInPieces<int>(
                in,
                [](std::string_view line, int& parsed) { parsed = static_cast<int>(line.size()); },
                [&](int64_t number, std::string_view line, int parsed, uint64_t consumed) {
                    EXPECT_EQ(parsed, static_cast<int>(line.size()));
                    seen.lines.emplace_back(number, std::string(line), consumed);
                });
            seen.lastLine = in.LastLine();
        } catch (const FileError& e) {
            seen.refusal = e.description;
        }
        return seen;
    };
    const char* const parts[] = {"a",    "bc", "12,5",           "\r", "\n", "\r\n",
                                 "\n\r", "",   "xxxxxxxxxxxxxxx"};
    std::mt19937 random(11);
    test::ScratchDir scratch;
    const std::string path = scratch.PathOf("lines.txt");
    TextInput::SetBufferSize(24);  // the longest line, too
    for (int round = 0; round < 3000; ++round) {
        std::string content = round % 7 == 0 ? "\xEF\xBB\xBF" : "";
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            content += parts[random() % std::size(parts)];
        }
        if (round % 5 == 0) {
            content += '\x1A';
        }
        std::ofstream(path, std::ios::binary) << content;
        const Seen expected = oneByOne(path);
        for (const int threads : {1, 3}) {
            const ThreadsScope scope(threads);
            LinePiece::SetSizes(1 + random() % 30, 1 + random() % 9);
            EXPECT_TRUE(inPieces(path) == expected)
                << "round " << round << ", " << threads << " threads: \"" << content << "\"";
        }
    }
    LinePiece::SetSizes(size_t{1} << 18, size_t{1} << 16);
    TextInput::SetBufferSize(TextInput::kBufferSize);
}

// A line of an IGES file's Parameter section holding `text`, without its end.
std::string IgesLine(const std::string& text) {
    return test::Line(text, 'P', 1, 1).substr(0, 80);
}

// A read of one line a point on several threads gives what one thread gives: the same
// points, the same first error (never a later one a faster piece found), the same progress and
// status lines.
TEST(Pieces, LineReadersReadAlikeOnEveryNumberOfThreads) {
    struct Format {
        const char* extension;
        std::string head;
        std::string (*line)(int i);  // the i-th point's line, a comment now and then
        std::string bad, worse;      // a bad point line, and a worse one
    };
    const Format formats[] = {
        {"csv", "X,Y,Z\r\n",
         [](int i) {
             return std::to_string(i * 0.25) + "," + std::to_string(-i) + ", 1.5e-3" +
                    (i % 1000 == 7 ? "\r\n\r\n" : "\r\n");
         },
         "1,x,3", "1,2"},
        {"cdl", "int\r\n",
         [](int i) {
             return "POINT " + std::to_string(i * 0.25) + "," + std::to_string(-i) +
                    ",1.5e-3, 1, 1, 0, 0, 1\r\n";
         },
         "POINT 1, abc ,3", "POINT 1,2,3,4,5,6,7,8,9,10"},
        // Lines of more values than a thread keeps now and then, which are read again.
        {"xyz", "//X Y Z Nx Ny Nz\r\n",
         [](int i) {
             return std::to_string(i * 0.25) + " " + std::to_string(-i) + " 1.5e-3 0 0 1" +
                    (i % 1000 == 7 ? "\r\n\r\n" : "\r\n");
         },
         "1 x 3 0 0 1", "1 2 3 4 5 6 7 8 9 10 11 12 13"},
        {"nc", "(a probe path)\r\n",
         [](int i) {
             return (i % 500 == 3 ? "G1 (move) X" : "X") + std::to_string(i * 0.25) + "Y" +
                    std::to_string(-i) + (i % 3 == 0 ? "Z1.5;\r\n" : "\r\n");
         },
         "X1Y-Z2", "X1Y2Z" + std::string(400, '9')},
        // Parameter records without a Directory; the one-line ones as most files write them,
        // and now and then one over two lines.
        {"igs", "",
         [](int i) {
             const std::string xyz =
                 std::to_string(i * 0.25) + "," + std::to_string(-i) + ",1.5D-3;";
             return i % 400 == 7 ? IgesLine("116,") + "\r\n" + IgesLine(xyz) + "\r\n"
                                 : IgesLine("116," + xyz) + "\r\n";
         },
         IgesLine("116,1,x,3;"), IgesLine("116,1,2;")},
    };
    test::ScratchDir scratch;
    TextInput::SetBufferSize(4096);  // the longest line, too
    for (const Format& format : formats) {
        std::vector<std::string> lines;
        for (int i = 0; i < 200'000; ++i) {
            lines.push_back(format.line(i));
        }
        const auto joined = [&](std::vector<std::string> changed, const std::string& tail = "") {
            std::string all = format.head;
            for (const std::string& line : changed) {
                all += line;
            }
            return all + tail;
        };
        const auto with = [&](size_t index, const std::string& text) {
            std::vector<std::string> copy = lines;
            copy[index] = text + "\r\n";
            return copy;
        };
        std::vector<std::string> twoBad = with(150'000, format.bad);
        twoBad[190'000] = format.worse + "\r\n";
        // "(line N)" of the first line that holds the bad one.
        const auto lineOf = [&](const std::string& content) {
            const size_t at = content.find(format.bad + "\r\n");
            return "(line " +
                   std::to_string(std::count(content.begin(), content.begin() + at, '\n') + 1) +
                   ")";
        };
        const std::string badTwice = joined(twoBad);
        const std::string badThenLong = joined(with(120'000, format.bad), std::string(5000, '7'));
        const struct {
            const char* name;
            std::string content;
            std::string line;  // the line the error names
        } files[] = {
            {"clean", joined(lines), ""},
            {"a bad line, and a worse one later", badTwice, lineOf(badTwice)},
            {"a long line after a bad one", badThenLong, lineOf(badThenLong)},
        };
        for (const auto& file : files) {
            const std::string path =
                scratch.WriteFile(std::string("in.") + format.extension, file.content);
            ScanPointSet sets[2];
            test::RecordingFileUi uis[2];
            for (const int threads : {1, 4}) {
                const ThreadsScope scope(threads);
                const int i = threads == 1 ? 0 : 1;
                ReadByExtension({.path = path}, FileContext{sets[i], uis[i], true});
            }
            const std::string name = std::string(format.extension) + ": " + file.name;
            EXPECT_EQ(uis[0].errors, uis[1].errors) << name;
            if (file.line.empty()) {
                EXPECT_TRUE(uis[0].errors.empty()) << name << ": " << uis[0].errors[0];
                EXPECT_EQ(sets[0].PointCount, 200'000) << name;
            } else {
                ASSERT_EQ(uis[0].errors.size(), 1u) << name;
                EXPECT_NE(uis[0].errors[0].find(file.line), std::string::npos)
                    << name << ": " << uis[0].errors[0];
            }
            EXPECT_EQ(uis[0].progress, uis[1].progress) << name;
            EXPECT_EQ(uis[0].statusLines, uis[1].statusLines) << name;
            ASSERT_EQ(sets[0].PointCount, sets[1].PointCount) << name;
            for (int32_t p = 1; p <= sets[0].PointCount; ++p) {
                for (int k = 0; k < 3; ++k) {
                    ASSERT_EQ(sets[0].ScanPoints(k, p), sets[1].ScanPoints(k, p)) << name;
                }
            }
        }
    }
    TextInput::SetBufferSize(TextInput::kBufferSize);
}

}  // namespace
}  // namespace tervane
