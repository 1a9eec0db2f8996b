#include "FormatTable.h"

#include <array>

#include "Csv.h"
#include "FileErrors.h"
#include "FileRun.h"
#include "Iges.h"
#include "IqData.h"
#include "Target.h"

namespace tervane {
namespace {

// Formats whose reader and writer have not arrived yet keep their names, so that their report
// is titled as their own would be. Each becomes a descriptor in its own file when it arrives.
constexpr std::string_view kCadlExtensions[] = {"cdl"};
constexpr std::string_view kDxfExtensions[] = {"dxf"};
constexpr std::string_view kNccExtensions[] = {"nc", "ncc"};

constexpr FileFormat kCadlPending{kCadlExtensions, "ReadCADL", "WriteCADL", false,
                                  false,           false,      nullptr,     nullptr};
constexpr FileFormat kDxfPending{kDxfExtensions, "ReadDXF", "WriteDXF", false,
                                 false,          false,     nullptr,    nullptr};
constexpr FileFormat kNccPending{kNccExtensions, "ReadNCC", "WriteNCC", false,
                                 false,          false,     nullptr,    nullptr};

const std::array<const FileFormat*, 7> kFormats = {
    &kCsvFormat,  &kCadlPending,  &kDxfPending,   &kIgesFormat,
    &kNccPending, &kTargetFormat, &kIqDataFormat,
};

int16_t Unavailable(FileContext& ctx, const char* operation, const std::string& what,
                    const std::string& path) {
    return detail::Fail(ctx, operation, FileError{kErrFormatUnavailable, what + ": " + path});
}

}  // namespace

std::span<const FileFormat* const> Formats() {
    return kFormats;
}

const FileFormat* FindFormat(std::string_view extension) {
    for (const FileFormat* format : kFormats) {
        for (const std::string_view e : format->extensions) {
            if (extension == e) {
                return format;
            }
        }
    }
    return nullptr;
}

const FileFormat* FormatOfPath(std::string_view path) {
    return FindFormat(FileExtension(path));
}

bool CanWrite(const FileFormat& input, const FileFormat& output) {
    return !output.writtenOnlyFromItself || &input == &output;
}

int16_t ReadByExtension(const ReadRequest& request, FileContext ctx) {
    const FileFormat* format = FormatOfPath(request.path);
    if (!format || !format->Readable()) {
        return Unavailable(ctx, "Read", "No reader for this file's extension", request.path);
    }
    if (!format->reader) {
        return Unavailable(ctx, format->readerName,
                           "Reading this format is not available in this build", request.path);
    }
    return format->reader(request, ctx);
}

int16_t WriteByExtension(const WriteRequest& request, FileContext ctx) {
    const FileFormat* format = FormatOfPath(request.path);
    if (!format) {
        return Unavailable(ctx, "Write", "No writer for this file's extension", request.path);
    }
    if (!format->writer) {
        return Unavailable(ctx, format->writerName,
                           "Writing this format is not available in this build", request.path);
    }
    return format->writer(request, ctx);
}

}  // namespace tervane
