#include "ScanFormats.h"

#include <string_view>

#include "FileServices.h"
#include "FormatTable.h"

namespace tervane {

const FileFormat* ScanFormatOf(const QString& path) {
    static constexpr std::string_view kExtensions[] = {"csv", "cdl", "dxf", "igs", "nc", "ncc"};
    const std::string extension = FileExtension(path.toStdString());
    for (const std::string_view e : kExtensions) {
        if (extension == e) {
            return FindFormat(extension);
        }
    }
    return nullptr;
}

}  // namespace tervane
