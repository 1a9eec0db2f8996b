// Finding a text in a viewed file: one pure function over its bytes.
#pragma once

#include <cstdint>
#include <string_view>

namespace tervane {

// The find options, as the viewer's find dialog combines them.
enum FindOption : int {
    kFindWholeWord = 2,  // the match stands between characters that are not letters or digits
    kFindMatchCase = 4,  // letters match only in the same case (else A-Z match a-z)
};

// Where the first match of `needle` in `text` starts at or after `start`, or -1. An empty
// needle matches nothing. Both are UTF-8; letter case is folded for A-Z only.
int64_t FindText(std::string_view text, std::string_view needle, int64_t start, int options);

}  // namespace tervane
