#include "FormatTable.h"

#include "Csv.h"

namespace tervane {
namespace {

int16_t CsvReader(const std::string& path, bool inchesWanted, bool fileInches,
                  const Caption& caption) {
    return ReadCSV(path, inchesWanted, fileInches, caption);
}

int16_t CsvWriter(const std::string& path, bool, double, const Caption& caption) {
    return WriteCSV(path, caption);
}

// Formats without a reader or writer yet keep their names, so that their report is titled as
// their own would be.
const FileFormat kFormats[] = {
    {"csv", "ReadCSV", "WriteCSV", false, CsvReader, CsvWriter},
    {"cdl", "ReadCADL", "WriteCADL", false, nullptr, nullptr},
    {"dxf", "ReadDXF", "WriteDXF", false, nullptr, nullptr},
    {"igs", "ReadIGES", "WriteIGES", true, nullptr, nullptr},
    {"nc", "ReadNCC", "WriteNCC", false, nullptr, nullptr},
    {"ncc", "ReadNCC", "WriteNCC", false, nullptr, nullptr},
    {"trg", "ReadTARGET", "WriteTARGET", true, nullptr, nullptr},
    {"dat", nullptr, "WriteIQData", true, nullptr, nullptr},
};

int16_t Unavailable(const char* operation, const char* what, const std::string& path) {
    FileContext ctx = DefaultFileContext();
    return detail::Fail(ctx, operation,
                        FileError{kErrFormatUnavailable,
                                  std::string(what) + " is not available in this build: " + path});
}

}  // namespace

const FileFormat* FindFormat(std::string_view extension) {
    for (const FileFormat& format : kFormats) {
        if (extension == format.extension) {
            return &format;
        }
    }
    return nullptr;
}

int16_t ReadByExtension(const std::string& path, bool inchesWanted, bool fileInches,
                        const Caption& caption) {
    const FileFormat* format = FindFormat(FileExtension(path));
    if (!format || !format->readerName) {
        return -1;  // callers refuse these extensions before reading
    }
    if (!format->reader) {
        return Unavailable(format->readerName, "Reading this format", path);
    }
    return format->reader(path, inchesWanted, fileInches, caption);
}

int16_t WriteByExtension(const std::string& path, bool inches, double probeRadius,
                         const Caption& caption) {
    const FileFormat* format = FindFormat(FileExtension(path));
    if (!format) {
        return -1;
    }
    if (!format->writer) {
        return Unavailable(format->writerName, "Writing this format", path);
    }
    return format->writer(path, inches, probeRadius, caption);
}

}  // namespace tervane
