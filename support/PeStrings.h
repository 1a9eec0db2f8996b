// The string table of a resource-only PE library (a language library), read from its bytes
// without loading or running anything. Plain C++, so that it can be fuzzed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tervane {

struct PeError {
    std::string message;  // "not a PE file", "resource offset outside the file" ...
};

class PeStrings {
public:
    // Larger files are refused: a language library holds one block of texts.
    static constexpr size_t kMaxSize = size_t{16} << 20;

    // Reads every string of the library's string table (the first language of each bundle).
    // Throws PeError for a file that is not a PE library or whose tables point outside it,
    // loop, or are absurdly large.
    static PeStrings Parse(std::string_view bytes);

    // The text of string `id` in UTF-16, or nothing when the table has none (an empty
    // string counts as none, as the platform's reader has it).
    std::optional<std::u16string> String(uint32_t id) const;
    size_t Count() const { return strings_.size(); }

private:
    std::map<uint32_t, std::u16string> strings_;
};

}  // namespace tervane
