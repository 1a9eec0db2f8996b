// The course every reader and writer shares: open, status line, one step per point with the
// message loop served and the progress shown, finish or report. A format supplies only its body.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FileErrors.h"
#include "FileFormat.h"
#include "FileServices.h"
#include "NumberText.h"
#include "Pieces.h"
#include "PointSet.h"
#include "TextIds.h"
#include "TextInput.h"
#include "TextOutput.h"

namespace tervane {

// Shows progress and serves the message loop after each point.
class PointProgress {
public:
    explicit PointProgress(FileUi& ui) : ui_(ui) {}
    void Step(int percent) {
        ui_.Serve();
        if (percent != last_) {
            last_ = percent;
            ui_.SetProgress(percent);
        }
    }
    // A reader: share of the input consumed. The byte position where the rounded percentage
    // next changes is worked out in advance, so most points cost one comparison.
    void Read(uint64_t consumed, uint64_t length) {
        ui_.Serve();
        if (consumed < nextChange_) {
            return;
        }
        last_ = ReadProgress(consumed, length);
        ui_.SetProgress(last_);
        nextChange_ = last_ >= 100 ? UINT64_MAX : NextChange(last_, length);
    }
    void Read(const TextInput& in) { Read(in.Consumed(), in.Length()); }
    // A writer: point i of n written.
    void Wrote(int32_t i, int32_t n) { Step(static_cast<int>(int64_t{i} * 100 / n)); }

private:
    // The least byte count whose percentage, rounded half to even, exceeds `percent`.
    static uint64_t NextChange(int percent, uint64_t length);

    FileUi& ui_;
    int last_ = -1;
    uint64_t nextChange_ = 0;
};

namespace detail {
void BeginStatus(FileContext& ctx, int textId, std::string_view path, const Caption& caption);
int16_t Fail(FileContext& ctx, std::string_view operation, const FileError& error);
int16_t FailOutOfMemory(FileContext& ctx, std::string_view operation);
// A file with content of which the read `operation` ("ReadCADL") took no point: most likely a
// file of another kind under this name. "No point found in /a.cdl: is it a CADL file?"
FileError NoPointError(std::string_view operation, std::string_view path);

// Opens `path` as a Stream, shows the status line `statusText` and runs body(stream, progress);
// a stream that commits (an output) commits at the end. 0, or -1 once the error is reported.
template <class Stream, class Body>
int16_t RunFile(FileContext& ctx, std::string_view operation, int statusText,
                const std::string& path, const Caption& caption, Body&& body) {
    try {
        Stream stream(path, ctx.folder);
        BeginStatus(ctx, statusText, path, caption);
        PointProgress progress(ctx.ui);
        body(stream, progress);
        if constexpr (requires { stream.Commit(); }) {
            stream.Commit();
        }
        FinishFile(ctx);
        return 0;
    } catch (const FileError& e) {
        return Fail(ctx, operation, e);
    } catch (const std::bad_alloc&) {
        return FailOutOfMemory(ctx, operation);
    }
}

}  // namespace detail

// Runs body(TextInput&, PointProgress&) as `format`'s read of the request: the point set is
// emptied first unless the request appends. 0, or -1 once the error is reported.
template <class Body>
int16_t RunReader(const FileFormat& format, const ReadRequest& request, FileContext& ctx,
                  Body&& body) {
    return detail::RunFile<TextInput>(ctx, format.readerName, ids::kStatusReading, request.path,
                                      request.caption, [&](TextInput& in, PointProgress& progress) {
                                          // The direction table belongs to the Target file read
                                          // last: any other read makes it stale.
                                          ctx.points.ScanVectors.reset();
                                          if (!request.append) {
                                              ctx.points.PointCount = 0;
                                          }
                                          const int32_t before = ctx.points.PointCount;
                                          body(in, progress);
                                          if (ctx.points.PointCount == before && in.Length() > 0) {
                                              throw detail::NoPointError(format.readerName,
                                                                         request.path);
                                          }
                                      });
}

// Runs body(TextOutput&, PointProgress&) as `format`'s write of the request: 0 or -1; the
// target is replaced only when the whole file has been written.
template <class Body>
int16_t RunWriter(const FileFormat& format, const WriteRequest& request, FileContext& ctx,
                  Body&& body) {
    return detail::RunFile<TextOutput>(ctx, format.writerName, ids::kStatusWriting, request.path,
                                       request.caption, std::forward<Body>(body));
}

// Writes `count` values of `row` in the signed-blank form, separated by ",", then CR LF: the
// point lines of CSV, IQ-ASCII and Target files. At most count * (kMaxNumberText + 1) + 2 bytes
// at p; returns their end.
char* WriteSignedBlankLine(char* p, const double* row, int count);

// Writes the lines of rows 1 .. n, each made by line(p, row), which writes at most `maxLine`
// bytes at p and returns their end. Large sets are formatted in pieces on the work threads and
// written in order: the same bytes as one thread writes. The progress after row i is that of
// `before` + i rows of `total` (n unless given), for a file written in more than one pass.
template <class Line>
void WriteRows(TextOutput& out, PointProgress& progress, int32_t n, size_t maxLine, Line&& line,
               int32_t before = 0, int32_t total = 0) {
    constexpr int32_t kPieceRows = 8192;
    const int threads = WorkThreads();
    if (total == 0) {
        total = n;
    }
    if (threads <= 1 || n <= kPieceRows) {
        for (int32_t i = 1; i <= n; ++i) {
            out.Advance(line(out.Reserve(maxLine), i));
            progress.Wrote(before + i, total);
        }
        return;
    }
    // The rows of a piece, first and last.
    const auto range = [&](int64_t piece) {
        const int32_t first = static_cast<int32_t>(piece) * kPieceRows + 1;
        return std::pair{first, std::min(n, first + kPieceRows - 1)};
    };
    PiecesInOrder((n + kPieceRows - 1) / kPieceRows, threads,
                  [&](int64_t piece, PieceBuffer& buffer) {
                      const auto [first, last] = range(piece);
                      for (int32_t i = first; i <= last; ++i) {
                          buffer.Advance(line(buffer.Reserve(maxLine), i));
                      }
                  },
                  [&](int64_t piece, const PieceBuffer& buffer) {
                      out.Write(buffer.View());
                      // Every percentage the rows of this piece reach, as one thread shows them.
                      const auto [first, last] = range(piece);
                      for (int64_t percent = (int64_t{before} + first) * 100 / total;
                           percent <= (int64_t{before} + last) * 100 / total; ++percent) {
                          progress.Step(static_cast<int>(percent));
                      }
                  });
}

// Writes rows 1 to n of `table` as such lines, showing the progress after each.
template <int Width>
void WritePointLines(TextOutput& out, PointProgress& progress, const PointTable<Width>& table,
                     int32_t n) {
    WriteRows(out, progress, n, Width * (kMaxNumberText + 1) + 2,
              [&](char* p, int32_t i) { return WriteSignedBlankLine(p, table.Row(i), Width); });
}

// The bytes of whole lines a work thread parses at once, and the lines it found there.
struct LinePiece {
    // The bytes read at once (as TextInput::NextLines gives them) and those of a piece. A fuzzer
    // makes both small, so that its short inputs pass between threads.
    static size_t BlockBytes();
    static size_t Bytes();
    static void SetSizes(size_t blockBytes, size_t pieceBytes);

    size_t from = 0;  // in the block of lines
    size_t to = 0;
    std::vector<std::pair<uint32_t, uint32_t>> lines;  // each line's start and length in the block
};

// Reads the lines of `in` a block at a time, whose pieces the work threads cut into lines and
// parse at once with parse(line, parsed), which must touch nothing but its arguments; then hands
// each line here, in the file's order, to take(lineNumber, line, parsed, consumed), `consumed`
// being the bytes read once the line was. So the points, the first error and the progress are
// those of one thread. A line the input refuses (too long) is reported after the lines before it.
template <class Parsed, class Parse, class Take>
void ReadLinesInPieces(TextInput& in, Parse&& parse, Take&& take) {
    const int threads = WorkThreads();
    const size_t blockBytes = LinePiece::BlockBytes();
    const size_t pieceBytes = LinePiece::Bytes();
    std::vector<LinePiece> pieces;
    std::vector<std::vector<Parsed>> parsed;
    std::string_view block;
    while (in.NextLines(block, blockBytes)) {
        const uint64_t blockStart = in.Consumed() - block.size();
        // Pieces of about pieceBytes, each ending where a line does.
        size_t count = 0;
        for (size_t from = 0; from < block.size(); ++count) {
            size_t to = block.size();
            if (from + pieceBytes < block.size()) {
                std::string_view rest = block.substr(from + pieceBytes - 1);
                TextInput::CutLine(rest);
                to = block.size() - rest.size();
            }
            if (pieces.size() <= count) {
                pieces.resize(count + 1);
                parsed.resize(count + 1);
            }
            pieces[count].from = from;
            pieces[count].to = to;
            from = to;
        }
        int64_t lineNumber = in.Line();
        PiecesInOrder(
            static_cast<int64_t>(count), threads,
            [&](int64_t index, PieceBuffer&) {
                LinePiece& piece = pieces[static_cast<size_t>(index)];
                std::vector<Parsed>& results = parsed[static_cast<size_t>(index)];
                piece.lines.clear();
                std::string_view rest = block.substr(piece.from, piece.to - piece.from);
                while (!rest.empty()) {
                    const std::string_view line = TextInput::CutLine(rest);
                    piece.lines.emplace_back(static_cast<uint32_t>(line.data() - block.data()),
                                             static_cast<uint32_t>(line.size()));
                }
                if (results.size() < piece.lines.size()) {
                    results.resize(piece.lines.size());
                }
                for (size_t i = 0; i < piece.lines.size(); ++i) {
                    parse(block.substr(piece.lines[i].first, piece.lines[i].second), results[i]);
                }
            },
            [&](int64_t index, const PieceBuffer&) {
                const LinePiece& piece = pieces[static_cast<size_t>(index)];
                std::vector<Parsed>& results = parsed[static_cast<size_t>(index)];
                for (size_t i = 0; i < piece.lines.size(); ++i) {
                    const uint64_t end =
                        i + 1 < piece.lines.size() ? piece.lines[i + 1].first : piece.to;
                    take(lineNumber++, block.substr(piece.lines[i].first, piece.lines[i].second),
                         results[i], blockStart + end);
                }
            });
        in.Passed(lineNumber - in.Line());
    }
}

// Which value of a point a column of a text file holds, as a header names it ("X", "x_mm",
// "\"nz\"", "I"): 0 to 2 for x, y and z, 3 to 5 for a direction's i, j and k (nx, ny, nz); -1
// for a column no point keeps.
constexpr int kColumnLeftOut = -1;
int PointColumnRole(std::string_view name);
// Puts each of a line's `numbers` where its column's role says (`roles`, one a column) into
// `values` (x, y, z, i, j, k); a column left out is passed over.
void PlaceColumns(const std::vector<int>& roles, const double* numbers, double* values);

// Adds a point of x, y, z (`values` 0 to 2, in the file's units, times `factor` into those
// wanted) and, with `direction`, its direction i, j, k (`values` 3 to 5, as they stand), as a
// Target file's are kept. Throws FileError 1003 for a coordinate the units make too large.
void AddTextPoint(ScanPointSet& points, const double* values, bool direction, double factor,
                  int64_t line, const std::string& path);

// A blank or a tab: what stands between the values of a text line.
inline bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// `text` without blanks and tabs at both ends.
std::string_view TrimBlanks(std::string_view text);

// True when `text` is `upper` in any letter case (`upper` is in upper case).
bool EqualsNoCase(std::string_view text, std::string_view upper);

// The number a field of line `line` holds, blanks around it ignored; with `doubleExponent`, a
// "D" exponent too ("1.5D+01", as IGES files write it). Throws FieldError 1001 or 1003 showing
// the field as given.
double FieldNumber(std::string_view field, int64_t line, const std::string& path,
                   bool doubleExponent = false);

// Reads `count` plain decimal numbers ("-12.5", ".5", "1E-06") separated by `delimiter`, blanks
// and tabs around each, from [p, end): the position after the last number and its blanks, or
// nullptr where anything else stands. A reader's quick path for the lines most files hold; on
// nullptr it takes its general path, which gives the verdict and the error report.
const char* PlainNumbers(const char* p, const char* end, char delimiter, double* values, int count);

// Throws FileError 1008 for a line holding control bytes no text file has (NUL and the like):
// the readers that pass over lines they do not know would otherwise take points out of an
// executable or any other binary file that bears their extension.
void RequireText(std::string_view line, int64_t lineNumber, const std::string& path);
// False for such a line: what a work thread finds, for RequireText to report in order.
bool IsText(std::string_view line);

// Writers read ScanPoints 1 to PointCount; a table that holds fewer (after a Target read, whose
// points stand in ScanVectors) must not let an earlier read's points through.
void RequirePoints(const ScanPointSet& points, std::string_view path);

}  // namespace tervane
