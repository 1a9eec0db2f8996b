// What a file format declares about itself: its name, extensions, capabilities, reader and
// writer. Each format's file defines one; the format table lists them, and every window and
// list of formats is made from that table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FileServices.h"

namespace tervane {

using Caption = std::optional<std::string>;

// What a read left out of a file on purpose, for the receipt: what is not a scan point or no
// coordinate of one.
struct LeftOut {
    int64_t constructionPoints = 0;    // IGES points that other entities use
    std::vector<std::string> columns;  // CSV columns a header names and no point keeps
};

struct ReadRequest {
    std::string path;
    bool inchesWanted = false;       // the units the points are wanted in (true: inches)
    bool fileInches = false;         // the file's units; unused by formats that state their own
    bool append = false;             // add to the points read before instead of replacing them
    Caption caption = std::nullopt;  // the status window's caption, when given
    // When set, a reader of a file that records its units leaves there the millimetres in one
    // of them (25.4 for inches).
    double* fileMillimetres = nullptr;
    LeftOut* leftOut = nullptr;  // when set, what the read left out on purpose
};

struct WriteRequest {
    std::string path;
    bool inches = false;     // the units of the points, for formats that record them
    double probeRadius = 0;  // for formats that record the probe
    Caption caption = std::nullopt;
    bool textForm = false;  // a format with a binary and a text form writes the text one
};

// How a writer puts a coordinate into its text, and so how far the text may move it: not at
// all (binary, or the shortest text that reads back exactly), to `digits` significant digits,
// or to `digits` decimals.
struct WrittenNumbers {
    enum class Kind { Exact, Significant, Decimals };
    Kind kind = Kind::Exact;
    int digits = 0;
};

// The signed-blank and general number texts.
inline constexpr WrittenNumbers kFifteenDigits{WrittenNumbers::Kind::Significant, 15};

using ReaderFunction = int16_t (*)(const ReadRequest& request, FileContext ctx);
using WriterFunction = int16_t (*)(const WriteRequest& request, FileContext ctx);

struct FileFormat {
    // The name windows show ("AutoCAD DXF"); with several extensions, each extension's own
    // entry shows the extension in capitals ("NC", "NCC").
    std::string_view label;
    std::span<const std::string_view> extensions;  // as FileExtension gives them: "csv"
    // Other extensions that name the format ("iges"): read and written as it, matched by the
    // file dialogs' patterns, but no entry of their own in the lists of formats.
    std::span<const std::string_view> aliases = {};
    const char* readerName = nullptr;  // "ReadCSV", the title of its reports; nullptr: written only
    const char* writerName = nullptr;  // "WriteCSV"
    ReaderFunction reader = nullptr;   // nullptr while this build has none
    WriterFunction writer = nullptr;
    // For a format whose files may record their units: whether the file at `path` (a relative
    // one in `folder`) does. Its reader then takes them, and nobody is asked.
    bool (*unitsInFile)(const std::string& path, std::string_view folder) = nullptr;
    bool statesUnits = false;            // the file records its units: nobody is asked for them
    bool needsProbeRadius = false;       // the writer records the probe radius
    bool writtenOnlyFromItself = false;  // only a file of the same format holds what it needs
    bool scanSource = false;             // a file of scan points: Merge and Import take it
    int helpText = 0;             // the text id of one line on what the format keeps and loses
    WrittenNumbers written = {};  // how its writer puts coordinates

    bool Readable() const { return readerName != nullptr; }
};

}  // namespace tervane
