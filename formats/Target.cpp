/*
 * Reads and writes a comma-separated text format in which a point is a line of six numbers and a
 * line with a single field names the units. The reader keeps a running scale factor: a units line
 * sets it, and the point lines after it are multiplied by it, so line order matters. Points go
 * into two parallel tables, and the writer later takes its rows from the six-column one. The
 * format record at the end ties both functions to the extension.
 */
#include "Target.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "FileRun.h"
#include "NumberText.h"

namespace tervane {
namespace {

// Adds the point with X, Y and Z times `factor` to both tables (the Target writer reads the six
// values, every other writer X, Y, Z): -1, or the index of a coordinate that overflows, and
// then nothing is added.
int AddScaled(std::array<double, 6>& values, double factor, ScanPointSet& points) {
    // Only the first three values are scaled; the last three are copied unchanged. With factor
    // 25.4, 1,2,3,0,0,1 becomes 25.4,50.8,76.2,0,0,1. The check comes before a row is added, so a
    // failure leaves the tables alone but `values` partly scaled.
    for (int k = 0; k < 3; ++k) {
        values[static_cast<size_t>(k)] *= factor;
        if (!std::isfinite(values[static_cast<size_t>(k)])) {
            return k;
        }
    }
    const int32_t point = points.AddVectorPoint();
    std::copy_n(values.begin(), 6, points.ScanVectors->Row(point));
    std::copy_n(values.begin(), 3, points.ScanPoints.Row(point));
    return -1;
}

}  // namespace

int16_t ReadTARGET(const ReadRequest& request, FileContext ctx) {
    return RunReader(kTargetFormat, request, ctx, [&](TextInput& in, PointProgress& progress) {
        ScanPointSet& points = ctx.points;
        auto damaged = [&](int64_t line) {
            return LineError(kErrDamagedFile, Shown(ctx.ui.Text(ids::kTargetDamaged)), line,
                             request.path);
        };
        // Lines before any units line are taken as they stand.
        double factor = 1;
        std::string_view line;
        while (in.NextLine(line)) {
            const int64_t lineNumber = in.Line() - 1;
            std::array<double, 6> values{};
            // Fast path: the parse must end exactly at the line's end. On overflow the line falls
            // through to the slower path, which parses the fields afresh, so nothing is scaled
            // twice, and reports the error.
            if (PlainNumbers(line.data(), line.data() + line.size(), ',', values.data(), 6) ==
                    line.data() + line.size() &&
                AddScaled(values, factor, points) < 0) {
                progress.Read(in);
                continue;
            }
            if (TrimBlanks(line).empty()) {
                continue;  // a blank line says nothing about units
            }
            std::array<std::string_view, 7> fields{};
            size_t count = 0;
            // Running to i == line.size() closes the last field, which has no comma after it.
            // `count` keeps rising once the array is full, so a trailing comma after six numbers
            // gives 7 and the line is refused.
            for (size_t i = 0, start = 0; i <= line.size(); ++i) {
                if (i == line.size() || line[i] == ',') {
                    if (count < fields.size()) {
                        fields[count] = TrimBlanks(line.substr(start, i - start));
                    }
                    ++count;
                    start = i + 1;
                }
            }
            if (count == 1) {
                const std::string_view units = fields[0];
                bool fileInches = false;
                if (EqualsNoCase(units, "IN") || EqualsNoCase(units, "INCH") ||
                    EqualsNoCase(units, "INCHES")) {
                    fileInches = true;
                } else if (!EqualsNoCase(units, "MM")) {
                    throw damaged(lineNumber);
                }
                // Applies from the next line on; points already added keep their old scale, and a
                // later units line replaces this one.
                factor = UnitsFactor(request.inchesWanted, fileInches);
                if (request.fileMillimetres) {
                    *request.fileMillimetres = fileInches ? 25.4 : 1;
                }
                continue;
            }
            if (count != 6) {
                throw damaged(lineNumber);
            }
            for (size_t k = 0; k < 6; ++k) {
                values[k] = FieldNumber(fields[k], lineNumber, request.path);
            }
            // `values` and `fields` share indexes, so k picks the text to quote in the error.
            if (const int k = AddScaled(values, factor, points); k >= 0) {
                throw FieldError(kErrNumberOutOfRange, fields[static_cast<size_t>(k)], lineNumber,
                                 request.path);
            }
            progress.Read(in);
        }
    });
}

int16_t WriteTARGET(const WriteRequest& request, FileContext ctx) {
    return RunWriter(kTargetFormat, request, ctx, [&](TextOutput& out, PointProgress& progress) {
        const ScanPointSet& points = ctx.points;
        if (!points.ScanVectors || points.ScanVectors->Size() < points.PointCount) {
            return;  // no Target file was read: nothing to write
        }
        // The units line must come first, because the reader scales only the points below it.
        out.Write(request.inches ? "IN\r\n" : "MM\r\n");
        WritePointLines(out, progress, *points.ScanVectors, points.PointCount);
    });
}

namespace {
constexpr std::string_view kExtensions[] = {"trg"};
}  // namespace

const FileFormat kTargetFormat{
    .label = "Target",
    .extensions = kExtensions,
    .readerName = "ReadTARGET",
    .writerName = "WriteTARGET",
    .reader = ReadTARGET,
    .writer = WriteTARGET,
    .statesUnits = true,
    .writtenOnlyFromItself = true,
    .helpText = ids::kFormatTargetHelp,
    .written = kFifteenDigits,
};

}  // namespace tervane
