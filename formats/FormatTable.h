// The formats the commands know, and reading and writing a file by its extension.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FileFormat.h"

namespace tervane {

// Every format, in the order the table lists them.
std::span<const FileFormat* const> Formats();

// The format of an extension, or nullptr for one no command knows.
const FileFormat* FindFormat(std::string_view extension);
// The format of a path's extension, or nullptr.
const FileFormat* FormatOfPath(std::string_view path);

// The formats a command reads as scan points: Merge's and Import's, and Output To's inputs.
bool IsScanSource(const FileFormat& format);
// The formats Output To lists as outputs: every written one that any source can give.
bool IsOutputChoice(const FileFormat& format);

// The file dialog filter of the formats `take` accepts, in table order, one entry a format
// with all its extensions: "CSV (*.csv)|*.csv|NC/NCC (*.nc;*.ncc)|*.nc;*.ncc". With `take`
// empty, every format.
std::string FormatFilter(bool (*take)(const FileFormat&) = nullptr);

// One entry an extension of the formats `take` accepts, in table order: what a list of
// outputs shows, where each entry picks one extension ("NC (*.nc)", "NCC (*.ncc)").
struct ExtensionEntry {
    std::string text;  // "AutoCAD DXF (*.dxf)"
    std::string_view extension;
    const FileFormat* format;
};
std::vector<ExtensionEntry> ExtensionEntries(bool (*take)(const FileFormat&));
// Those entries as a file dialog filter: "CSV (*.csv)|*.csv|NC (*.nc)|*.nc|…".
std::string ExtensionFilter(const std::vector<ExtensionEntry>& entries);

// The filter entry (from 1) of a FormatFilter or ExtensionFilter that holds `extension`, or 0.
int FilterIndexOf(std::string_view filter, std::string_view extension);

// True when the file at `path` records its units (every file of a format that states them,
// or this one), so that nobody is asked for them.
bool StatesUnits(const FileFormat& format, const std::string& path, std::string_view folder = {});

// True when a file of `output`'s format can be written from points read from `input`'s.
bool CanWrite(const FileFormat& input, const FileFormat& output);

// Reads or writes the request's path with the format of its extension. A format this build
// cannot read or write is reported like any failed read or write and gives -1; so is an
// extension that names no readable format.
int16_t ReadByExtension(const ReadRequest& request, FileContext ctx);
// Opens the request's file as its reader would, and reports as the reader would when it
// cannot: 0, or -1 once the error is reported. Asked before a question about the file.
int16_t CheckReadable(const ReadRequest& request, FileContext ctx);
int16_t WriteByExtension(const WriteRequest& request, FileContext ctx);

}  // namespace tervane
