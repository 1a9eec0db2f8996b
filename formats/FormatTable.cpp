#include "FormatTable.h"

#include <array>

#include "Cadl.h"
#include "Csv.h"
#include "Dxf.h"
#include "FileErrors.h"
#include "FileRun.h"
#include "Iges.h"
#include "IqData.h"
#include "Ncc.h"
#include "Target.h"

namespace tervane {
namespace {

const std::array<const FileFormat*, 7> kFormats = {
    &kCsvFormat, &kCadlFormat,   &kDxfFormat,    &kIgesFormat,
    &kNccFormat, &kTargetFormat, &kIqDataFormat,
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
