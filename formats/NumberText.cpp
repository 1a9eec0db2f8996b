#include "NumberText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace tervane {
namespace {

// Significant digits (no trailing zeros) and the decimal exponent of the first digit.
struct Decimal {
    char digits[24];
    int count = 0;
    int exponent = 0;
};

// The value rounded to at most 15 significant digits. The shortest round-trip text is tried
// first because it is fast; when it needs more than 15 digits, the value is rounded to 15.
// (A shortest text of 15 digits or fewer is always the 15-digit rounding itself.)
Decimal ToDecimal15(double magnitude) {
    char buf[64];
    // The exponent ("e+05", "e-308") closes the text: its "e" is found from the end.
    auto exponentOf = [&](const char* end) {
        const char* e = end - 1;
        while (*e != 'e') {
            --e;
        }
        return e;
    };
    auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
    const char* e = exponentOf(res.ptr);
    int mantissaDigits = static_cast<int>(e - buf) - (e - buf > 1 ? 1 : 0);
    if (mantissaDigits > 15) {
        res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 14);
        e = exponentOf(res.ptr);
    }
    Decimal d;
    for (const char* p = buf; p < e; ++p) {
        if (*p != '.') {
            d.digits[d.count++] = *p;
        }
    }
    while (d.count > 1 && d.digits[d.count - 1] == '0') {
        --d.count;
    }
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), res.ptr, d.exponent);
    return d;
}

char* WriteExponentForm(char* out, const Decimal& d) {
    *out++ = d.digits[0];
    if (d.count > 1) {
        *out++ = '.';
        std::memcpy(out, d.digits + 1, static_cast<size_t>(d.count - 1));
        out += d.count - 1;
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
        std::memcpy(out, d.digits, static_cast<size_t>(d.count));
        return out + d.count;
    }
    const int intDigits = d.exponent + 1;
    for (int i = 0; i < intDigits; ++i) {
        *out++ = i < d.count ? d.digits[i] : '0';
    }
    if (d.count > intDigits) {
        *out++ = '.';
        std::memcpy(out, d.digits + intDigits, static_cast<size_t>(d.count - intDigits));
        out += d.count - intDigits;
    }
    return out;
}

// Fixed text of |value| with `decimals` decimals, the sign decided by the caller.
char* WriteFixedMagnitude(char* out, double magnitude, int decimals) {
    return std::to_chars(out, out + kMaxNumberText, magnitude, std::chars_format::fixed, decimals)
        .ptr;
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
