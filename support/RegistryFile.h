// The settings file: a registry export as regedit writes it ("REGEDIT4" or "Windows Registry
// Editor Version 5.00"), read into keys and string values. Plain C++, so that it can be fuzzed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tervane {

// Key paths and value names compare in any letter case, as the registry does.
struct CaseInsensitiveLess {
    bool operator()(std::string_view a, std::string_view b) const;
    using is_transparent = void;
};

struct RegistryParseError {
    int64_t line;         // from 1; 0 for the file as a whole
    std::string message;  // "unterminated string", "not a registry export" ...
};

class RegistryFile {
public:
    // Files larger than this are refused: a settings file holds a few keys.
    static constexpr size_t kMaxSize = size_t{4} << 20;

    // Parses a whole export: UTF-8 (with or without byte-order mark) or UTF-16LE with its
    // byte-order mark, CRLF or LF. Throws RegistryParseError.
    static RegistryFile Parse(std::string_view bytes);

    // The value `name` ("" or "@" for the default value) of the key `path` (as written in
    // the brackets, "HKEY_LOCAL_MACHINE\SOFTWARE\..."), as UTF-8 text: strings as written,
    // expandable and multi strings decoded (the parts of a multi string joined by line
    // feeds), dwords as decimal numbers, other binary values as their bytes.
    std::optional<std::string> Value(std::string_view path, std::string_view name) const;
    bool HasKey(std::string_view path) const;
    // Every key written, as in its brackets, and the names of a key's values ("" for the
    // default value).
    std::vector<std::string> Keys() const;
    std::vector<std::string> Names(std::string_view path) const;

private:
    using Values = std::map<std::string, std::string, CaseInsensitiveLess>;
    std::map<std::string, Values, CaseInsensitiveLess> keys_;
};

}  // namespace tervane
