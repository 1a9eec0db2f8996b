// Finding the first of two bytes in a run of bytes: the next line end for the readers and the
// file viewer, the next candidate of a search.
#pragma once

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tervane {

// The first byte in [p, end) equal to `a` or `b`, or end. Lines are mostly short: one pass
// sixteen bytes at a time costs less than a library search for each of the two.
inline const char* FindEither(const char* p, const char* end, char a, char b) {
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

// The first CR or LF in [p, end), or end.
inline const char* FindLineEnd(const char* p, const char* end) {
    return FindEither(p, end, '\r', '\n');
}

}  // namespace tervane
