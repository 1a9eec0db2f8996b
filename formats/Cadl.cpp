/*
 * Turns POINT command lines into scan points and back. Both ways go through the shared RunReader
 * and RunWriter, which are handed kCadlFormat and a lambda with the work of this format. When
 * reading, a first step parses each line on its own into a Parsed record, and a second step turns
 * that record into a point, a skipped line or an error with its line number. ParseCadl holds the
 * line rules for both the file reader and ParseCadlPoint, so the two accept the same lines.
 */
#include "Cadl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "FileRun.h"
#include "NumberText.h"

namespace tervane {
namespace {

// Reading it back gives no point: its first word is "int", and the empty line after it has no word
// at all, so both count as NotACommand.
constexpr std::string_view kDeclaration = "int TXTINFO[0], DIMINFO[0], ENTATT[0]\r\n\r\n";

// The text after the word POINT, or nothing when the line is no POINT command.
std::optional<std::string_view> PointArguments(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
        ++i;
    }
    // The word ends at the first character that is not a letter, so "POINT1,2,3" is a POINT
    // command with the list "1,2,3", while "POINTS 1,2,3" is another command.
    size_t end = i;
    while (end < line.size() &&
           ((line[end] >= 'A' && line[end] <= 'Z') || (line[end] >= 'a' && line[end] <= 'z'))) {
        ++end;
    }
    if (!EqualsNoCase(line.substr(i, end - i), "POINT")) {
        return std::nullopt;
    }
    return line.substr(end);
}

}  // namespace

namespace {

// Why a POINT command gave no point; the field at fault, when one is.
enum class CadlResult { Point, NotACommand, NotAList, NotANumber, OutOfRange };

// `xyz` is complete only when the result is Point; other results may leave it partly filled.
// `fault` is set only for NotANumber and OutOfRange, and is a view into `line`, so it lives no
// longer than the line's text.
CadlResult ParseCadl(std::string_view line, double* xyz, std::string_view& fault) {
    const std::optional<std::string_view> arguments = PointArguments(line);
    if (!arguments) {
        return CadlResult::NotACommand;
    }
    constexpr size_t kMaxFields = 9;
    // Most lines are three plain numbers and what a writer puts after them: read in place.
    const std::string_view list = *arguments;
    const char* end = list.data() + list.size();
    // Three numbers are already read here, so at most six more commas may follow to stay within
    // nine fields. Anything else falls through to the general cut below, which sets each of the
    // three values anew.
    if (const char* after = PlainNumbers(list.data(), end, ',', xyz, 3);
        after && (after == end || *after == ',') &&
        std::count(after, end, ',') <= static_cast<std::ptrdiff_t>(kMaxFields - 3)) {
        return CadlResult::Point;
    }
    std::string_view fields[kMaxFields];
    size_t count = 0;
    std::string_view rest = *arguments;
    for (size_t comma = rest.find(','); comma != std::string_view::npos; comma = rest.find(',')) {
        // Eight fields are stored and yet another comma is found: the ninth field would end here
        // and a tenth begin.
        if (count == kMaxFields - 1) {
            return CadlResult::NotAList;  // a tenth field
        }
        fields[count++] = rest.substr(0, comma);
        rest.remove_prefix(comma + 1);
    }
    if (count == 0) {
        return CadlResult::NotAList;  // a command word and no list
    }
    fields[count++] = rest;  // the text after the last comma is a field too
    for (size_t k = 0; k < 3; ++k) {
        xyz[k] = 0;
        // A missing coordinate stays 0, so "POINT 1,2" gives (1, 2, 0). A field that is present
        // but empty, as in "POINT 1,,3", is an error instead.
        if (k >= count) {
            continue;
        }
        switch (ParseNumber(TrimBlanks(fields[k]), xyz[k])) {
            case ParseStatus::Ok:
                break;
            case ParseStatus::OutOfRange:
                fault = TrimBlanks(fields[k]);
                return CadlResult::OutOfRange;
            default:
                fault = TrimBlanks(fields[k]);
                return CadlResult::NotANumber;
        }
    }
    return CadlResult::Point;
}

}  // namespace

// The outputs are assigned only on success; on false the caller's values are untouched.
bool ParseCadlPoint(std::string_view line, double& x, double& y, double& z) {
    double xyz[3];
    std::string_view fault;
    if (ParseCadl(line, xyz, fault) != CadlResult::Point) {
        return false;
    }
    x = xyz[0];
    y = xyz[1];
    z = xyz[2];
    return true;
}

int16_t ReadCADL(const ReadRequest& request, FileContext ctx) {
    return RunReader(kCadlFormat, request, ctx, [&](TextInput& in, PointProgress& progress) {
        ScanPointSet& points = ctx.points;
        const double factor = UnitsFactor(request.inchesWanted, request.fileInches);
        if (in.AtEnd()) {
            throw LineError(kErrEndInsidePoint, Say(ids::kMsgCadlEmpty), 1, request.path);
        }
        struct Parsed {
            bool text;
            CadlResult result;
            double xyz[3];
            std::string_view fault;  // within the line
        };
        ReadLinesInPieces<Parsed>(
            in,
            [](std::string_view text, Parsed& parsed) {
                // Nothing is thrown here, as this step has no line number to report; the outcome
                // is kept for the next one.
                parsed.text = IsText(text);
                parsed.result = ParseCadl(text, parsed.xyz, parsed.fault);
            },
            [&](int64_t lineNumber, std::string_view text, Parsed& parsed, uint64_t consumed) {
                progress.Read(consumed, in.Length());
                // Checked before the result, since a binary line would mostly parse as NotACommand
                // and be skipped without a word.
                if (!parsed.text) {
                    RequireText(text, lineNumber, request.path);
                }
                switch (parsed.result) {
                    case CadlResult::Point:
                        break;
                    case CadlResult::NotACommand:
                        // The first line is the declaration, unless the file starts with its
                        // points; other commands are no points.
                        return;
                    case CadlResult::NotAList:
                        throw LineError(kErrNotANumber, Say(ids::kMsgNotAPoint, Excerpt(text)),
                                        lineNumber, request.path);
                    case CadlResult::NotANumber:
                        throw FieldError(kErrNotANumber, parsed.fault, lineNumber, request.path);
                    case CadlResult::OutOfRange:
                        throw FieldError(kErrNumberOutOfRange, parsed.fault, lineNumber,
                                         request.path);
                }
                // A finite number can overflow when scaled: 1e308 times 25.4 is infinite. All
                // three are checked before AddPoint, so a refused line adds no point.
                for (double& v : parsed.xyz) {
                    v *= factor;
                    if (!std::isfinite(v)) {
                        throw LineError(kErrNumberOutOfRange,
                                        Say(ids::kMsgOutOfRange, Excerpt(text)), lineNumber,
                                        request.path);
                    }
                }
                const int32_t p = points.AddPoint();
                std::copy_n(parsed.xyz, 3, points.ScanPoints.Row(p));
            });
    });
}

int16_t WriteCADL(const WriteRequest& request, FileContext ctx) {
    return RunWriter(kCadlFormat, request, ctx, [&](TextOutput& out, PointProgress& progress) {
        const ScanPointSet& points = ctx.points;
        RequirePoints(points, request.path);
        static constexpr std::string_view kCommand = "POINT ";
        static constexpr std::string_view kTail = ", 1, 1, 0, 0, 1\r\n";
        out.Write(kDeclaration);
        WriteRows(out, progress, points.PointCount,
                  kCommand.size() + 3 * (kMaxNumberText + 1) + kTail.size(),
                  [&](char* p, int32_t i) {
                      std::memcpy(p, kCommand.data(), kCommand.size());
                      p += kCommand.size();
                      const double* row = points.ScanPoints.Row(i);
                      for (int k = 0; k < 3; ++k) {
                          if (k > 0) {
                              *p++ = ',';
                          }
                          p = WriteSignedBlank(p, row[k]);
                      }
                      std::memcpy(p, kTail.data(), kTail.size());
                      return p + kTail.size();
                  });
    });
}

namespace {
constexpr std::string_view kExtensions[] = {"cdl"};
}  // namespace

// Cadl.h declares this extern, which gives the const object external linkage; without that
// declaration it would be private to this source.
const FileFormat kCadlFormat{
    .label = "CADKey CADL",
    .extensions = kExtensions,
    .readerName = "ReadCADL",
    .writerName = "WriteCADL",
    .reader = ReadCADL,
    .writer = WriteCADL,
    .scanSource = true,
    .helpText = ids::kFormatCadlHelp,
    .written = kFifteenDigits,
};

}  // namespace tervane
