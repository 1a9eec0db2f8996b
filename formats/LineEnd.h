// Finding the next line end in a run of bytes, shared by the readers and the file viewer.
#pragma once

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tervane {

// The first CR or LF in [p, end), or end. Lines are mostly short: one pass sixteen bytes at a
// time costs less than a library search for each of the two.
inline const char* FindLineEnd(const char* p, const char* end) {
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (mask != 0) {
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
        p += 16;
    }
#endif
    while (p < end && *p != '\r' && *p != '\n') {
        ++p;
    }
    return p;
}

}  // namespace tervane
