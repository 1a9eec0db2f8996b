#include "TextSearch.h"

#include <string.h>

#include <algorithm>
#include <array>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tervane {
namespace {

constexpr auto kFold = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        t[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return t;
}();

unsigned char Fold(char c) {
    return kFold[static_cast<unsigned char>(c)];
}

// Letters and digits of any script: bytes of multi-byte characters count as word characters.
bool IsWordByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 || (b >= '0' && b <= '9') || (Fold(c) >= 'a' && Fold(c) <= 'z') || c == '_';
}

// The first byte in [p, end) equal to `a` or `b`, or end.
const char* FindEither(const char* p, const char* end, char a, char b) {
#ifdef __SSE2__
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)));
        if (mask != 0) {
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
        p += 16;
    }
#endif
    while (p < end && *p != a && *p != b) {
        ++p;
    }
    return p;
}

// The next candidate match at or after `p` whose bytes equal the needle's, case folded or not.
const char* NextMatch(const char* p, const char* last, std::string_view needle, bool matchCase) {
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
    if (needle.empty() || start > static_cast<int64_t>(text.size()) ||
        needle.size() > text.size() - static_cast<size_t>(start)) {
        return -1;
    }
    const char* begin = text.data();
    const char* last = begin + (text.size() - needle.size());  // the last place a match fits
    const bool matchCase = (options & kFindMatchCase) != 0;
    const bool wholeWord = (options & kFindWholeWord) != 0;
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
