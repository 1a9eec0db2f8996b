// What a file format declares about itself: its extensions, names, capabilities, reader and
// writer. Each format's file defines one; the format table lists them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "FileServices.h"

namespace tervane {

using Caption = std::optional<std::string>;

struct ReadRequest {
    std::string path;
    bool inchesWanted = false;       // the units the points are wanted in (true: inches)
    bool fileInches = false;         // the file's units; unused by formats that state their own
    Caption caption = std::nullopt;  // the status window's caption, when given
};

struct WriteRequest {
    std::string path;
    bool inches = false;     // the units of the points, for formats that record them
    double probeRadius = 0;  // for formats that record the probe
    Caption caption = std::nullopt;
};

using ReaderFunction = int16_t (*)(const ReadRequest& request, FileContext ctx);
using WriterFunction = int16_t (*)(const WriteRequest& request, FileContext ctx);

struct FileFormat {
    std::span<const std::string_view> extensions;  // as FileExtension gives them: "csv"
    const char* readerName;      // "ReadCSV"; nullptr when the format is written only
    const char* writerName;      // "WriteCSV"
    bool statesUnits;            // the file records its units: nobody is asked for them
    bool needsProbeRadius;       // the writer records the probe radius
    bool writtenOnlyFromItself;  // only a file of the same format holds what the writer needs
    ReaderFunction reader;       // nullptr while this build has none
    WriterFunction writer;

    bool Readable() const { return readerName != nullptr; }
};

}  // namespace tervane
