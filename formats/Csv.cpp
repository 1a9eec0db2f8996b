#include "Csv.h"

#include <cmath>

#include "FileRun.h"
#include "NumberText.h"

namespace tervane {

int16_t ReadCSV(const std::string& path, bool inchesWanted, bool fileInches, const Caption& caption,
                FileContext ctx) {
    return RunReader(ctx, "ReadCSV", path, caption, [&](TextInput& in, PointProgress& progress) {
        ScanPointSet& points = ctx.points;
        if (points.ReplacePoints) {
            points.PointCount = 0;
        }
        const double factor = UnitsFactor(inchesWanted, fileInches);
        // Three fields per point, wherever the line ends fall; anything left, even a lone line
        // end, starts another point.
        while (!in.AtEnd()) {
            const int32_t point = points.AddPoint();
            double* row = points.ScanPoints.Row(point);
            for (int k = 0; k < 3; ++k) {
                double value = 0;
                TextInput::Field field;
                switch (in.NextNumber(value, field)) {
                    case TextInput::NumberResult::Number:
                        break;
                    case TextInput::NumberResult::End:
                        throw EndInsidePointError(point, field.line, path);
                    case TextInput::NumberResult::OutOfRange:
                        throw FieldError(kErrNumberOutOfRange, field.text, field.line, path);
                    case TextInput::NumberResult::NotANumber:
                        throw FieldError(kErrNotANumber, field.text, field.line, path);
                }
                // A value near the largest double can overflow when converted to other units.
                const double scaled = value * factor;
                if (!std::isfinite(scaled)) {
                    throw FieldError(kErrNumberOutOfRange, GeneralText(value), field.line, path);
                }
                row[k] = scaled;
            }
            progress.Read(in);
        }
    });
}

int16_t WriteCSV(const std::string& path, const Caption& caption, FileContext ctx) {
    return RunWriter(ctx, "WriteCSV", path, caption, [&](TextOutput& out, PointProgress& progress) {
        const ScanPointSet& points = ctx.points;
        RequirePoints(points, path);
        WritePointLines(out, progress, points.ScanPoints, points.PointCount);
    });
}

namespace {

constexpr std::string_view kExtensions[] = {"csv"};

int16_t Read(const ReadRequest& r, FileContext ctx) {
    return ReadCSV(r.path, r.inchesWanted, r.fileInches, r.caption, ctx);
}

int16_t Write(const WriteRequest& r, FileContext ctx) {
    return WriteCSV(r.path, r.caption, ctx);
}

}  // namespace

const FileFormat kCsvFormat{kExtensions, "ReadCSV", "WriteCSV", false, false, false, Read, Write};

}  // namespace tervane
