// Readers and writers by file extension, as the commands choose them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "FileRun.h"

namespace tervane {

// A reader: path, units wanted, units of the file (unused by formats that state their own),
// caption. A writer: path, units of the points, probe radius (IQ-ASCII only), caption.
using ReaderFunction = int16_t (*)(const std::string& path, bool inchesWanted, bool fileInches,
                                   const Caption& caption);
using WriterFunction = int16_t (*)(const std::string& path, bool inches, double probeRadius,
                                   const Caption& caption);

struct FileFormat {
    const char* extension;   // as FileExtension gives it: "csv", "igs" ...
    const char* readerName;  // "ReadCSV"; nullptr when the format is written only
    const char* writerName;  // "WriteCSV"
    bool statesUnits;        // the file records its units (IGES, Target): no units question
    ReaderFunction reader;   // nullptr while this build has none
    WriterFunction writer;
};

// The format of an extension, or nullptr for one no command knows.
const FileFormat* FindFormat(std::string_view extension);

// Reads or writes `path` with the format of its extension. A format this build cannot read
// or write is reported like any failed read or write (error 1005) and gives -1.
int16_t ReadByExtension(const std::string& path, bool inchesWanted, bool fileInches,
                        const Caption& caption);
int16_t WriteByExtension(const std::string& path, bool inches, double probeRadius,
                         const Caption& caption);

inline constexpr int kErrFormatUnavailable = 1005;

}  // namespace tervane
