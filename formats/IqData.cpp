/*
 * Writes scan points as IQ-ASCII text. The format record at the end carries the writer's function
 * pointer, and the writer hands that same record to RunWriter with a lambda that does the checks
 * and the output.
 */
#include "IqData.h"

#include <cmath>

#include "FileRun.h"
#include "NumberText.h"

namespace tervane {

int16_t WriteIQData(const WriteRequest& request, FileContext ctx) {
    return RunWriter(kIqDataFormat, request, ctx, [&](TextOutput& out, PointProgress& progress) {
        const ScanPointSet& points = ctx.points;
        // Both checks come before the first Write, so a refused request adds no header text; a
        // radius of 0 passes.
        RequirePoints(points, request.path);
        // The host's answer: a header of "NaN" would be read by nobody.
        if (!std::isfinite(request.probeRadius) || request.probeRadius < 0) {
            throw ErrorOf(kErrNotANumber, Say(ids::kMsgProbeRadius,
                                              GeneralText(request.probeRadius), request.path));
        }
        // request.inches only picks the label: no factor goes along with the radius or the points,
        // so both must already be in that unit.
        out.Write(request.inches ? "% Data_Unit: IN\r\n" : "% Data_Unit: MM\r\n");
        out.Write("% Probe_Radius: " + GeneralText(request.probeRadius) + "\r\n");
        WritePointLines(out, progress, points.ScanPoints, points.PointCount);
    });
}

namespace {
constexpr std::string_view kExtensions[] = {"dat"};
}  // namespace

// Const objects at namespace scope are local to their source file by default; the extern
// declaration in the header makes this one visible to others.
const FileFormat kIqDataFormat{
    .label = "IQ-ASCII",
    .extensions = kExtensions,
    .writerName = "WriteIQData",
    .writer = WriteIQData,
    .statesUnits = true,
    .needsProbeRadius = true,
    .helpText = ids::kFormatIqDataHelp,
    .written = kFifteenDigits,
};

}  // namespace tervane
