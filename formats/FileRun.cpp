#include "FileRun.h"

#include <cerrno>

#include "NumberText.h"

namespace tervane {

uint64_t PointProgress::NextChange(int percent, uint64_t length) {
    const uint64_t t = (2 * static_cast<uint64_t>(percent) + 1) * length;  // (p + 0.5) * len * 200
    uint64_t c = (t + 199) / 200;
    if (t % 200 == 0 && (percent + 1) % 2 != 0) {
        ++c;  // exactly halfway rounds to the even `percent`
    }
    return c;
}

namespace detail {

void BeginStatus(FileContext& ctx, int textId, std::string_view path, const Caption& caption) {
    ShowStatus(ctx, StatusLine(ctx.ui, textId, path));
    if (caption) {
        ctx.ui.SetStatusCaption(*caption);
    }
}

int16_t Fail(FileContext& ctx, std::string_view operation, const FileError& error) {
    // Hide first: the report is modal and must not sit behind a status window.
    ctx.ui.HideStatus();
    ReportError(ctx.ui, operation, error.number, error.description);
    return -1;
}

int16_t FailOutOfMemory(FileContext& ctx, std::string_view operation) {
    return Fail(ctx, operation, FileError{ENOMEM, "Out of memory"});
}

}  // namespace detail

void WriteSignedBlankLine(TextOutput& out, const double* row, int count) {
    char* p = out.Reserve(static_cast<size_t>(count) * (kMaxNumberText + 1) + 2);
    for (int k = 0; k < count; ++k) {
        if (k > 0) {
            *p++ = ',';
        }
        p = WriteSignedBlank(p, row[k]);
    }
    *p++ = '\r';
    *p++ = '\n';
    out.Advance(p);
}

void RequirePoints(const ScanPointSet& points, std::string_view path) {
    if (points.ScanPoints.Size() < points.PointCount) {
        throw FileError{kErrPointsMissing, "The point set holds " +
                                               std::to_string(points.PointCount) +
                                               " points but coordinates for only " +
                                               std::to_string(points.ScanPoints.Size()) +
                                               "; nothing written to " + std::string(path)};
    }
}

}  // namespace tervane
