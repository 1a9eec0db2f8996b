// Locale-free number texts: every format writes and parses its numbers through this module.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tervane {

// Room any of the forms below needs for one value (a fixed form of 1e308 is 320 characters).
inline constexpr int kMaxNumberText = 400;

// Each writer appends at `out` and returns the end of what it wrote.

// Signed-blank form: " 1.5", "-2", " 0", " .5", "-.25", " 1.5E-07".
// At most 15 significant digits, trailing zeros and a bare "." dropped, no "0" before the
// point. The plain form is used while the rounded value's decimal exponent e satisfies
// -5 < e < 15 (0.0001 is " .0001", 0.00001 is " 1E-05", 1e15 is " 1E+15"); beyond that the
// exponent form: mantissa digits, "E", sign, at least two exponent digits. -0 is written as 0.
char* WriteSignedBlank(char* out, double value);

// General decimal form: "0.5", "-2", "1.5", "1.5E-07"; as above without the leading blank and
// with a "0" before the point for magnitudes below 1.
char* WriteGeneral(char* out, double value);

// Fixed forms: "-" when negative, at least one integer digit, exactly `decimals` decimals
// (DXF uses 10: "1.5000000000"; host point commands use 4: "1.5000").
// Rounding is to the nearest, ties to even, on the exact binary value. A negative value that
// rounds to zero loses its "-".
char* WriteFixed(char* out, double value, int decimals);

// The NC form "#.####": optional "-", integer digits without leading zeros (none for 0), always
// the ".", then up to four decimals rounded as in WriteFixed with trailing zeros dropped:
// "1.", ".5", "-2.25", "1.2346", and "." for 0. A negative value that rounds to zero is ".".
char* WriteNC(char* out, double value);

// Convenience wrappers for tests and rare callers.
std::string SignedBlankText(double value);
std::string GeneralText(double value);
std::string FixedText(double value, int decimals);
std::string NCText(double value);

// A decimal number, the whole text: an optional sign ("+" or "-"), digits with an optional ".",
// an optional exponent ("E" or "e", optional sign, digits). No blanks, no "nan" or "inf", no
// hexadecimal. `value` is set only for Ok. A value too small for a double reads as 0; one that
// rounds to the largest double at 15 significant digits (as the forms above write it) reads
// as the largest double; larger ones are OutOfRange.
enum class ParseStatus { Ok, NotANumber, OutOfRange };
ParseStatus ParseNumber(std::string_view text, double& value);

}  // namespace tervane
