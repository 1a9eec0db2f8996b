// The formats the commands know, and reading and writing a file by its extension.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "FileFormat.h"

namespace tervane {

// Every format, in the order the table lists them.
std::span<const FileFormat* const> Formats();

// The format of an extension, or nullptr for one no command knows.
const FileFormat* FindFormat(std::string_view extension);
// The format of a path's extension, or nullptr.
const FileFormat* FormatOfPath(std::string_view path);

// True when a file of `output`'s format can be written from points read from `input`'s.
bool CanWrite(const FileFormat& input, const FileFormat& output);

// Reads or writes the request's path with the format of its extension. A format this build
// cannot read or write is reported like any failed read or write and gives -1; so is an
// extension that names no readable format.
int16_t ReadByExtension(const ReadRequest& request, FileContext ctx);
int16_t WriteByExtension(const WriteRequest& request, FileContext ctx);

}  // namespace tervane
