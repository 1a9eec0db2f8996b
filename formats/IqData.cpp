#include "IqData.h"

#include <cmath>

#include "FileRun.h"
#include "NumberText.h"

namespace tervane {

int16_t WriteIQData(const std::string& path, bool inches, double probeRadius,
                    const Caption& caption, FileContext ctx) {
    return RunWriter(
        ctx, "WriteIQData", path, caption, [&](TextOutput& out, PointProgress& progress) {
            const ScanPointSet& points = ctx.points;
            RequirePoints(points, path);
            // The host's answer: a header of "NaN" would be read by nobody.
            if (!std::isfinite(probeRadius) || probeRadius < 0) {
                throw FileError{kErrNotANumber,
                                "The probe radius the host reports is no length: \"" +
                                    GeneralText(probeRadius) + "\"; nothing written to " + path};
            }
            out.Write(inches ? "% Data_Unit: IN\r\n" : "% Data_Unit: MM\r\n");
            out.Write("% Probe_Radius: " + GeneralText(probeRadius) + "\r\n");
            WritePointLines(out, progress, points.ScanPoints, points.PointCount);
        });
}

namespace {

constexpr std::string_view kExtensions[] = {"dat"};

int16_t Write(const WriteRequest& r, FileContext ctx) {
    return WriteIQData(r.path, r.inches, r.probeRadius, r.caption, ctx);
}

}  // namespace

const FileFormat kIqDataFormat{kExtensions, nullptr, "WriteIQData", true,
                               true,        false,   nullptr,       Write};

}  // namespace tervane
