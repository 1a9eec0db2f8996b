/*
 * Searches the bytes of a UTF-8 text without decoding them. `FindText` checks the bounds and the
 * word edges, and `NextMatch` proposes places where the bytes agree.
 */
#include "TextSearch.h"

#include <string.h>

#include <algorithm>
#include <array>

#include "LineEnd.h"

namespace tervane {
namespace {

constexpr auto kFold = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        t[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return t;
}();

// The cast matters where `char` is signed: a byte of 0x80 or more would otherwise index before the
// table.
unsigned char Fold(char c) {
    return kFold[static_cast<unsigned char>(c)];
}

// Letters and digits of any script: bytes of multi-byte characters count as word characters.
bool IsWordByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 || (b >= '0' && b <= '9') || (Fold(c) >= 'a' && Fold(c) <= 'z') || c == '_';
}

// The next candidate match at or after `p` whose bytes equal the needle's, case folded or not.
const char* NextMatch(const char* p, const char* last, std::string_view needle, bool matchCase) {
    // `last` is the last place a match may start, so adding the needle's size makes the range end
    // just where the text ends.
    if (matchCase) {
        const void* found = ::memmem(p, static_cast<size_t>(last - p) + needle.size(),
                                     needle.data(), needle.size());
        return found ? static_cast<const char*>(found) : nullptr;
    }
    const char lower = static_cast<char>(Fold(needle[0]));
    const char upper =
        lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - ('a' - 'A')) : lower;
    for (;;) {
        p = FindEither(p, last + 1, lower, upper);
        if (p > last) {
            return nullptr;
        }
        size_t i = 1;
        while (i < needle.size() && Fold(p[i]) == Fold(needle[i])) {
            ++i;
        }
        if (i == needle.size()) {
            return p;
        }
        ++p;
    }
}

}  // namespace

int64_t FindText(std::string_view text, std::string_view needle, int64_t start, int options) {
    start = std::max<int64_t>(start, 0);
    // `start` is compared with the size first, because the unsigned subtraction after it would
    // wrap round for a larger one.
    if (needle.empty() || start > static_cast<int64_t>(text.size()) ||
        needle.size() > text.size() - static_cast<size_t>(start)) {
        return -1;
    }
    const char* begin = text.data();
    const char* last = begin + (text.size() - needle.size());  // the last place a match fits
    const bool matchCase = (options & kFindMatchCase) != 0;
    const bool wholeWord = (options & kFindWholeWord) != 0;
    // A match refused for its neighbours moves the search on by one byte only. For the whole word
    // "ab" in "aab ab", the match at 1 is refused for the "a" before it, and 4 is returned.
    for (const char* p = begin + start; p <= last; ++p) {
        p = NextMatch(p, last, needle, matchCase);
        if (!p) {
            return -1;
        }
        const char* after = p + needle.size();
        if (!wholeWord || ((p == begin || !IsWordByte(p[-1])) &&
                           (after == begin + text.size() || !IsWordByte(*after)))) {
            return p - begin;
        }
    }
    return -1;
}

}  // namespace tervane
