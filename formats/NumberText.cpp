#include "NumberText.h"

#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace tervane {
namespace {

// Significant digits (no trailing zeros) and the decimal exponent of the first digit.
struct Decimal {
    char digits[32];  // 15 digits, and room to copy 16 from any of them
    int count = 0;
    int exponent = 0;
};

// GCC and Clang have 128-bit integers on 64-bit targets; __extension__ says we know.
__extension__ typedef unsigned __int128 Uint128;

// 5^k for k = 0 ... 27, the powers below 2^63.
constexpr auto kPowersOfFive = [] {
    std::array<uint64_t, 28> p{};
    p[0] = 1;
    for (size_t k = 1; k < p.size(); ++k) {
        p[k] = p[k - 1] * 5;
    }
    return p;
}();

// round(magnitude × 10^k), ties to even, computed exactly: magnitude = m × 2^e, so the product
// is m × 5^k × 2^(e + k), and m × 5^k fits 116 bits. Nothing when k lies outside 0 ... 27 or
// the result does not fit 64 bits.
[[gnu::always_inline]] inline std::optional<uint64_t> ScaledRounded(double magnitude, int k) {
    if (k < 0 || k >= static_cast<int>(kPowersOfFive.size())) {
        return std::nullopt;
    }
    // magnitude = m × 2^e, from the bits.
    const auto bits = std::bit_cast<uint64_t>(magnitude);
    const int biased = static_cast<int>(bits >> 52) & 0x7FF;
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    const uint64_t m = biased == 0 ? fraction : fraction | (uint64_t{1} << 52);
    const int e = biased == 0 ? -1074 : biased - 1075;
    const Uint128 product = static_cast<Uint128>(m) * kPowersOfFive[k];
    const int shift = e + k;
    if (shift < 0 && shift > -64) {
        // The common case: a shift within one word and a result below 2^63, in 64-bit steps.
        const int s = -shift;
        const auto low = static_cast<uint64_t>(product);
        const auto high = static_cast<uint64_t>(product >> 64);
        if ((high >> (s - 1)) == 0) {
            const uint64_t q = (high << (64 - s)) | (low >> s);  // s is 1 to 63
            const uint64_t rest = low & ((uint64_t{1} << s) - 1);
            const uint64_t half = uint64_t{1} << (s - 1);
            // Ties to even, without a branch: which way a digit rounds is anyone's guess.
            return q + ((rest > half) | ((rest == half) & q & 1));
        }
    }
    if (shift >= 0) {
        if (shift >= 128 || (product >> (127 - shift)) != 0) {
            return std::nullopt;
        }
        const Uint128 whole = product << shift;
        if (whole >> 64) {
            return std::nullopt;
        }
        return static_cast<uint64_t>(whole);
    }
    const int s = -shift;
    if (s >= 128) {
        return 0;  // below 2^-12 of a unit: far from a half
    }
    const Uint128 quotient = product >> s;
    const Uint128 rest = product & ((static_cast<Uint128>(1) << s) - 1);
    const Uint128 half = static_cast<Uint128>(1) << (s - 1);
    Uint128 rounded = quotient;
    if (rest > half || (rest == half && (quotient & 1) != 0)) {
        ++rounded;
    }
    if (rounded >> 64) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(rounded);
}

// "00" to "99", for writing two digits at a time.
constexpr auto kDigitPairs = [] {
    std::array<char, 200> t{};
    for (int i = 0; i < 100; ++i) {
        t[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        t[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return t;
}();

// `value` (below 10^4) as exactly four digits, leading zeros included.
void FourDigits(char* out, uint32_t value) {
    std::memcpy(out, &kDigitPairs[2 * (value / 100)], 2);
    std::memcpy(out + 2, &kDigitPairs[2 * (value % 100)], 2);
}

// `value` (below 10^8) as exactly eight digits: two independent halves.
void EightDigits(char* out, uint32_t value) {
    FourDigits(out, value / 10'000);
    FourDigits(out + 4, value % 10'000);
}

constexpr uint64_t kTen14 = 100'000'000'000'000;
constexpr uint64_t kTen15 = 1'000'000'000'000'000;

// The value rounded to at most 15 significant digits. Values from about 1E-13 to 1E+15, those
// of every scan, are rounded exactly in integers; others by the standard library.
Decimal ToDecimal15(double magnitude) {
    Decimal d;
    // The binary exponent of the first bit, and from it the decimal exponent of the first
    // digit, or one less: floor(x × log10(2)) as (x × 78913) >> 18.
    const int biased = static_cast<int>(std::bit_cast<uint64_t>(magnitude) >> 52) & 0x7FF;
    int e2 = biased - 1023;
    if (biased == 0) {
        std::frexp(magnitude, &e2);  // subnormal
        --e2;
    }
    int e10 = (e2 * 78913) >> 18;
    std::optional<uint64_t> q = ScaledRounded(magnitude, 14 - e10);
    if (q && *q < kTen14) {
        --e10;  // the guess was high after all
        q = ScaledRounded(magnitude, 14 - e10);
    }
    if (q && *q >= kTen15) {
        ++e10;  // the first digit sits one decade higher
        q = ScaledRounded(magnitude, 14 - e10);
        if (q && *q == kTen15) {
            q = kTen14;  // 9.99...95E+n rounded up to 1E+n+1
            ++e10;
        }
    }
    char buf[64];
    if (q && *q >= kTen14 && *q < kTen15) {
        // Fifteen digits, written where they stay: one, three pairs, then four pairs.
        const auto high = static_cast<uint32_t>(*q / 100'000'000);  // seven digits
        d.digits[0] = static_cast<char>('0' + high / 1'000'000);
        const uint32_t rest = high % 1'000'000;
        std::memcpy(d.digits + 1, &kDigitPairs[2 * (rest / 10'000)], 2);
        FourDigits(d.digits + 3, rest % 10'000);
        EightDigits(d.digits + 7, static_cast<uint32_t>(*q % 100'000'000));
        // Trailing zeros counted on the integer, in halving steps.
        uint64_t v = *q;
        int zeros = 0;
        for (const auto& [power, count] :
             {std::pair<uint64_t, int>{100'000'000, 8}, {10'000, 4}, {100, 2}, {10, 1}}) {
            if (v % power == 0) {
                v /= power;
                zeros += count;
            }
        }
        d.count = 15 - zeros;
        d.exponent = e10;
        return d;
    }
    // "d.ddddddddddddddE+xx": the first digit, then the fourteen after the point.
    const auto res =
        std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 14);
    const char* e = res.ptr - 1;
    while (*e != 'e') {
        --e;
    }
    d.digits[d.count++] = buf[0];
    for (const char* p = buf + 2; p < e; ++p) {
        d.digits[d.count++] = *p;
    }
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), res.ptr, d.exponent);
    while (d.count > 1 && d.digits[d.count - 1] == '0') {
        --d.count;
    }
    return d;
}

// Copies the `n` (at most 15) digits from `from` to `out` in one fixed-size move; the bytes
// after them are scratch within the kMaxNumberText every caller provides.
char* CopyDigits(char* out, const char* from, int n) {
    std::memcpy(out, from, 16);
    return out + n;
}

char* WriteExponentForm(char* out, const Decimal& d) {
    *out++ = d.digits[0];
    if (d.count > 1) {
        *out++ = '.';
        out = CopyDigits(out, d.digits + 1, d.count - 1);
    }
    *out++ = 'E';
    *out++ = d.exponent < 0 ? '-' : '+';
    const int ex = std::abs(d.exponent);
    if (ex < 10) {
        *out++ = '0';
    }
    return std::to_chars(out, out + 4, ex).ptr;
}

char* WriteSignificant(char* out, double value, bool blankForPositive, bool zeroBeforePoint) {
    if (!std::isfinite(value)) {
        // Readers never store these; write them recognisably rather than as a number.
        const char* text = std::isnan(value) ? "NaN" : (value < 0 ? "-Inf" : "Inf");
        if (blankForPositive && value > 0) {
            *out++ = ' ';
        }
        const size_t n = std::strlen(text);
        std::memcpy(out, text, n);
        return out + n;
    }
    if (value == 0) {
        if (blankForPositive) {
            *out++ = ' ';
        }
        *out++ = '0';
        return out;
    }
    if (value < 0) {
        *out++ = '-';
    } else if (blankForPositive) {
        *out++ = ' ';
    }
    const Decimal d = ToDecimal15(std::fabs(value));
    if (d.exponent >= 15 || d.exponent <= -5) {
        return WriteExponentForm(out, d);
    }
    if (d.exponent < 0) {
        if (zeroBeforePoint) {
            *out++ = '0';
        }
        *out++ = '.';
        for (int i = -1; i > d.exponent; --i) {
            *out++ = '0';
        }
        return CopyDigits(out, d.digits, d.count);
    }
    const int intDigits = d.exponent + 1;
    for (int i = 0; i < intDigits; ++i) {
        *out++ = i < d.count ? d.digits[i] : '0';
    }
    if (d.count > intDigits) {
        *out++ = '.';
        out = CopyDigits(out, d.digits + intDigits, d.count - intDigits);
    }
    return out;
}

// Fixed text of |value| with `decimals` decimals, the sign decided by the caller.
char* WriteFixedMagnitude(char* out, double magnitude, int decimals) {
    // The rounded value in units of the last decimal, exactly; the standard library beyond
    // 64 bits of them.
    const std::optional<uint64_t> units = ScaledRounded(magnitude, decimals);
    if (!units) {
        return std::to_chars(out, out + kMaxNumberText, magnitude, std::chars_format::fixed,
                             decimals)
            .ptr;
    }
    char digits[24];
    const int n =
        static_cast<int>(std::to_chars(digits, digits + sizeof digits, *units).ptr - digits);
    const int whole = n > decimals ? n - decimals : 0;
    if (whole == 0) {
        *out++ = '0';
    } else {
        std::memcpy(out, digits, static_cast<size_t>(whole));
        out += whole;
    }
    if (decimals > 0) {
        *out++ = '.';
        for (int i = n; i < decimals; ++i) {
            *out++ = '0';  // leading zeros of the decimals
        }
        std::memcpy(out, digits + whole, static_cast<size_t>(n - whole));
        out += n - whole;
    }
    return out;
}

bool AllZeroDigits(const char* begin, const char* end) {
    for (const char* p = begin; p < end; ++p) {
        if (*p != '0' && *p != '.') {
            return false;
        }
    }
    return true;
}

// A decimal text, without its sign, as the decimal exponent of its first significant digit
// and its significant digits without trailing zeros (at most 18: more decide no comparison
// made here). `text` is a valid number for ParseNumber.
struct Magnitude {
    int64_t exponent = 0;
    std::string digits;  // empty for zero
};

Magnitude MagnitudeOf(std::string_view text) {
    Magnitude m;
    int64_t integerDigits = 0;
    int64_t leadingZeros = 0;
    bool afterPoint = false;
    size_t i = 0;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        const char c = text[i];
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        integerDigits += afterPoint ? 0 : 1;
        if (m.digits.empty() && c == '0') {
            ++leadingZeros;
        } else if (m.digits.size() < 18) {
            m.digits += c;
        }
    }
    int64_t exponent = 0;
    if (i < text.size()) {
        ++i;
        const bool negative = text[i] == '-';
        i += (text[i] == '+' || text[i] == '-') ? 1 : 0;
        for (; i < text.size(); ++i) {
            exponent = std::min<int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000'000);
        }
        exponent = negative ? -exponent : exponent;
    }
    while (!m.digits.empty() && m.digits.back() == '0') {
        m.digits.pop_back();
    }
    m.exponent = integerDigits - 1 - leadingZeros + exponent;
    return m;
}

// The value of a text that std::from_chars finds out of range. The 15-digit forms write the
// largest double as 1.79769313486232E+308, just above it: every text that rounds to that at
// 15 digits reads as the largest double, so whatever a writer writes reads back. A value too
// small for a double is 0, as other readers of decimal text take it.
bool OutOfRangeValue(std::string_view text, double& value) {
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    const Magnitude m = MagnitudeOf(text);
    double magnitude = 0;
    if (m.exponent >= 308) {
        // Below 1.797693134862325E+308, the first value that rounds higher at 15 digits.
        if (m.exponent > 308 || m.digits >= std::string_view("1797693134862325")) {
            return false;
        }
        magnitude = std::numeric_limits<double>::max();
    } else if (m.exponent > -300) {
        return false;  // from_chars has no other reason to refuse a number of this size
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace

char* WriteSignedBlank(char* out, double value) {
    return WriteSignificant(out, value, true, false);
}

char* WriteGeneral(char* out, double value) {
    return WriteSignificant(out, value, false, true);
}

char* WriteFixed(char* out, double value, int decimals) {
    if (!std::isfinite(value)) {
        return WriteSignificant(out, value, false, true);
    }
    char* start = out;
    if (std::signbit(value)) {
        *out++ = '-';
    }
    char* end = WriteFixedMagnitude(out, std::fabs(value), decimals);
    if (start != out && AllZeroDigits(out, end)) {
        std::memmove(start, out, static_cast<size_t>(end - out));
        end -= 1;
    }
    return end;
}

char* WriteNC(char* out, double value) {
    if (!std::isfinite(value)) {
        return WriteSignificant(out, value, false, true);
    }
    char buf[kMaxNumberText];
    char* end = WriteFixedMagnitude(buf, std::fabs(value), 4);
    while (end[-1] == '0') {
        --end;  // stops at the "." at the latest
    }
    const char* begin = buf;
    if (begin[0] == '0') {
        ++begin;  // "0.5" -> ".5", "0." -> "."
    }
    if (std::signbit(value) && end - begin > 1) {
        *out++ = '-';
    }
    const size_t n = static_cast<size_t>(end - begin);
    std::memcpy(out, begin, n);
    return out + n;
}

std::string SignedBlankText(double value) {
    char buf[kMaxNumberText];
    return std::string(buf, WriteSignedBlank(buf, value));
}

std::string GeneralText(double value) {
    char buf[kMaxNumberText];
    return std::string(buf, WriteGeneral(buf, value));
}

std::string FixedText(double value, int decimals) {
    char buf[kMaxNumberText];
    return std::string(buf, WriteFixed(buf, value, decimals));
}

std::string NCText(double value) {
    char buf[kMaxNumberText];
    return std::string(buf, WriteNC(buf, value));
}

ParseStatus ParseNumber(std::string_view text, double& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') {
            return ParseStatus::NotANumber;
        }
    }
    // from_chars also takes "nan", "inf" and "infinity"; a number starts with a digit or ".".
    const char* digitsStart = (first != last && *first == '-') ? first + 1 : first;
    if (digitsStart == last ||
        !(std::isdigit(static_cast<unsigned char>(*digitsStart)) || *digitsStart == '.')) {
        return ParseStatus::NotANumber;
    }
    double parsed = 0;
    const auto res = std::from_chars(first, last, parsed, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range && res.ptr == last) {
        if (!OutOfRangeValue(std::string_view(first, static_cast<size_t>(last - first)), value)) {
            return ParseStatus::OutOfRange;
        }
        return ParseStatus::Ok;
    }
    if (res.ec != std::errc() || res.ptr != last) {
        return ParseStatus::NotANumber;
    }
    value = parsed;
    return ParseStatus::Ok;
}

}  // namespace tervane
