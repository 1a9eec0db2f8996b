/*
 * Checks how numbers are written as text and read back. Rows of examples fix the result of each
 * written form and of the parser, and a round trip ties the two together. The second half holds
 * the written forms against std::to_chars as the reference: 15-digit texts are first reduced to
 * digits and exponent, so that layout does not count, while fixed texts must match as whole
 * strings. One function makes this comparison for a single value, and the last tests feed it edge
 * values, powers of ten and two, and random numbers.
 */
#include <gtest/gtest.h>

#include "RowName.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "NumberText.h"

namespace tervane {
namespace {

// signedBlank puts a blank where a plus sign would stand and leaves out the zero before the point;
// general has no blank and keeps the zero: 0.5 gives " .5" and "0.5".
struct FormCase {
    const char* name;
    double value;
    const char* signedBlank;
    const char* general;
};

class NumberForms : public testing::TestWithParam<FormCase> {};

TEST_P(NumberForms, SignedBlankAndGeneral) {
    const FormCase& c = GetParam();
    EXPECT_EQ(SignedBlankText(c.value), c.signedBlank);
    EXPECT_EQ(GeneralText(c.value), c.general);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, NumberForms,
    testing::Values(
        FormCase{"OneAndHalf", 1.5, " 1.5", "1.5"}, FormCase{"MinusTwo", -2, "-2", "-2"},
        FormCase{"Zero", 0, " 0", "0"}, FormCase{"NegativeZero", -0.0, " 0", "0"},
        FormCase{"TwelveQuarter", 12.25, " 12.25", "12.25"}, FormCase{"Half", 0.5, " .5", "0.5"},
        FormCase{"MinusQuarter", -0.25, "-.25", "-0.25"},
        FormCase{"MinusThreeQuarters", -0.75, "-.75", "-0.75"},
        FormCase{"SumNoise", 0.1 + 0.2, " .3", "0.3"},
        FormCase{"FifteenDigits", 123456789.012345, " 123456789.012345", "123456789.012345"},
        FormCase{"RoundedTo15", 2.0 / 3.0, " .666666666666667", "0.666666666666667"},
        FormCase{"LargestPlain", 999999999999999.0, " 999999999999999", "999999999999999"},
        FormCase{"ExponentLarge", 1e15, " 1E+15", "1E+15"},
        FormCase{"ExponentLargeDigits", 123456789012345678.0, " 1.23456789012346E+17",
                 "1.23456789012346E+17"},
        FormCase{"SmallestPlain", 0.0001, " .0001", "0.0001"},
        FormCase{"ExponentSmall", 0.00001, " 1E-05", "1E-05"},
        FormCase{"ExponentSmallNegative", -1.5e-7, "-1.5E-07", "-1.5E-07"},
        FormCase{"ThreeDigitExponent", 2.5e300, " 2.5E+300", "2.5E+300"},
        FormCase{"RoundsUpToExponent", 999999999999999.9, " 1E+15", "1E+15"}),
    test::RowName());

struct FixedCase {
    const char* name;
    double value;
    int decimals;
    const char* text;
};

class FixedForm : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedForm, Text) {
    EXPECT_EQ(FixedText(GetParam().value, GetParam().decimals), GetParam().text);
}

// Decimals are written out in full, and a tie goes to the even digit: 1 / 2048 is exactly
// 0.00048828125, so ten decimals end in 12 and not 13. A negative value that rounds to zero loses
// its minus sign. Large values get no exponent.
INSTANTIATE_TEST_SUITE_P(
    Examples, FixedForm,
    testing::Values(FixedCase{"DxfOneAndHalf", 1.5, 10, "1.5000000000"},
                    FixedCase{"DxfMinusQuarter", -0.25, 10, "-0.2500000000"},
                    FixedCase{"DxfZero", 0, 10, "0.0000000000"},
                    FixedCase{"DxfRoundsUp", 2.00000000006, 10, "2.0000000001"},
                    FixedCase{"DxfTieToEven", 1.0 / 2048, 10, "0.0004882812"},
                    FixedCase{"DxfNegativeRoundsToZero", -1e-12, 10, "0.0000000000"},
                    FixedCase{"HostOneAndHalf", 1.5, 4, "1.5000"},
                    FixedCase{"HostNegative", -12.34567, 4, "-12.3457"},
                    FixedCase{"HostNegativeZero", -0.0, 4, "0.0000"},
                    FixedCase{"HostLarge", 1e20, 4, "100000000000000000000.0000"}),
    test::RowName());

struct NCCase {
    const char* name;
    double value;
    const char* text;
};

class NCForm : public testing::TestWithParam<NCCase> {};

TEST_P(NCForm, Text) {
    EXPECT_EQ(NCText(GetParam().value), GetParam().text);
}

// At most four decimals with trailing zeros dropped, but the point stays: 10 gives "10.". A zero
// before the point is dropped too, so a value that rounds to zero is a lone "." without a sign.
INSTANTIATE_TEST_SUITE_P(Examples, NCForm,
                         testing::Values(NCCase{"One", 1, "1."}, NCCase{"Half", 0.5, ".5"},
                                         NCCase{"MinusTwoQuarter", -2.25, "-2.25"},
                                         NCCase{"Rounded", 1.23456, "1.2346"},
                                         NCCase{"FourDecimals", 0.123456, ".1235"},
                                         NCCase{"Zero", 0, "."}, NCCase{"Ten", 10, "10."},
                                         NCCase{"NegativeRoundsToZero", -0.00001, "."},
                                         NCCase{"NegativeBelowOne", -0.5, "-.5"}),
                         test::RowName());

struct ParseCase {
    std::string name;
    std::string text;
    ParseStatus status;
    double value;
};

class Parse : public testing::TestWithParam<ParseCase> {};

TEST_P(Parse, Number) {
    const ParseCase& c = GetParam();
    // No row expects -999, so a parser that reports Ok without storing a number is caught.
    double value = -999;
    EXPECT_EQ(ParseNumber(c.text, value), c.status);
    if (c.status == ParseStatus::Ok) {
        EXPECT_EQ(value, c.value);
    }
}

// The whole text must be a number, so "1.5mm", "0x10" and the words for infinity are refused,
// while a missing digit on one side of the point is fine. Too small a value becomes zero and
// counts as Ok. The largest double is near 1.7976931348623157E+308, and 15 digits round it up to
// 1.79769313486232E+308, above what a double holds. Such texts must still read as the largest
// double; from 1.797693134862325E+308 on they are out of range.
INSTANTIATE_TEST_SUITE_P(
    Texts, Parse,
    testing::Values(ParseCase{"Integer", "10", ParseStatus::Ok, 10},
                    ParseCase{"LeadingPoint", ".5", ParseStatus::Ok, 0.5},
                    ParseCase{"NegativeLeadingPoint", "-.25", ParseStatus::Ok, -0.25},
                    ParseCase{"TrailingPoint", "5.", ParseStatus::Ok, 5},
                    ParseCase{"Plus", "+1.5", ParseStatus::Ok, 1.5},
                    ParseCase{"Exponent", "1.5E-07", ParseStatus::Ok, 1.5e-7},
                    ParseCase{"LowerExponent", "2e3", ParseStatus::Ok, 2000},
                    ParseCase{"Empty", "", ParseStatus::NotANumber, 0},
                    ParseCase{"Word", "abc", ParseStatus::NotANumber, 0},
                    ParseCase{"TrailingText", "1.5mm", ParseStatus::NotANumber, 0},
                    ParseCase{"LonePoint", ".", ParseStatus::NotANumber, 0},
                    ParseCase{"LoneSign", "-", ParseStatus::NotANumber, 0},
                    ParseCase{"TwoSigns", "+-1", ParseStatus::NotANumber, 0},
                    ParseCase{"Nan", "nan", ParseStatus::NotANumber, 0},
                    ParseCase{"NegativeInfinity", "-inf", ParseStatus::NotANumber, 0},
                    ParseCase{"Infinity", "Infinity", ParseStatus::NotANumber, 0},
                    ParseCase{"Hex", "0x10", ParseStatus::NotANumber, 0},
                    ParseCase{"Overflow", "1e999", ParseStatus::OutOfRange, 0},
                    // The largest double as the 15-digit forms write it, and the bounds of the
                    // texts that round to it at 15 digits.
                    ParseCase{"LargestAsWritten", "1.79769313486232E+308", ParseStatus::Ok,
                              std::numeric_limits<double>::max()},
                    ParseCase{"NegativeLargestAsWritten", "-1.79769313486232E+308", ParseStatus::Ok,
                              -std::numeric_limits<double>::max()},
                    ParseCase{"LargestPlainDigits", "179769313486232" + std::string(294, '0'),
                              ParseStatus::Ok, std::numeric_limits<double>::max()},
                    ParseCase{"JustBelowNextRounding", "1.7976931348623249999E308", ParseStatus::Ok,
                              std::numeric_limits<double>::max()},
                    ParseCase{"NextRounding", "1.797693134862325E+308", ParseStatus::OutOfRange, 0},
                    ParseCase{"ScaledDigitsAboveLargest", "0.0000179769313486233E+313",
                              ParseStatus::OutOfRange, 0},
                    ParseCase{"Underflow", "1E-400", ParseStatus::Ok, 0},
                    ParseCase{"NegativeUnderflow", "-2.5e-330", ParseStatus::Ok, -0.0},
                    ParseCase{"Subnormal", "1e-310", ParseStatus::Ok, 1e-310}),
    test::RowName());

// Every written text parses back to the value rounded to 15 significant digits.
TEST(NumberText, SignedBlankRoundTripsTo15Digits) {
    const double values[] = {1.0 / 3,
                             -2.0 / 7,
                             1e-9 / 3,
                             12345.678901234567,
                             -9.87654321e200,
                             25.4,
                             1.0 / 25.4,
                             std::numeric_limits<double>::denorm_min() * 1e10,
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min()};
    for (const double v : values) {
        const std::string text = SignedBlankText(v);
        double back = 0;
        // The blank that stands for a plus is cut off before parsing.
        ASSERT_EQ(ParseNumber(text.substr(text[0] == ' ' ? 1 : 0), back), ParseStatus::Ok) << text;
        EXPECT_EQ(SignedBlankText(back), text);
        // Rounding to 15 digits moves a value by at most 5e-15 of itself, which the tolerance
        // covers. For the two subnormal values the product underflows to 0, so they must come back
        // exactly.
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << text;
        EXPECT_EQ(std::signbit(back), std::signbit(v)) << text;
    }
}

}  // namespace
}  // namespace tervane

namespace tervane {
namespace {

// The significant digits (no zeros at either end) and the decimal exponent of the first one, as
// a number text shows them: " 123.45" gives ("12345", 2), "-.0012" ("12", -3), "1.5E-07"
// ("15", -7).
std::pair<std::string, int> DigitsOf(const std::string& text) {
    std::string digits;
    int pointAt = -1;
    int exponent = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == 'E') {
            exponent = std::stoi(text.substr(i + 1));
            break;
        }
        if (c == '.') {
            pointAt = static_cast<int>(digits.size());
        } else if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    if (pointAt < 0) {
        pointAt = static_cast<int>(digits.size());
    }
    int first = 0;
    // For "-.0012" the digits are "0012" and pointAt is 0; first stops at 2, and the exponent
    // becomes 0 - 2 - 1 = -3. The last digit is kept even when it is a zero.
    while (first + 1 < static_cast<int>(digits.size()) && digits[first] == '0') {
        ++first;
    }
    digits.erase(0, first);
    // Dropped after pointAt is set, so "1200" still gives the exponent 4 - 0 - 1 = 3 with the
    // digits "12".
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    // A plain text's first digit stands pointAt - first - 1 places before the point; an
    // exponent form has one digit before it.
    return {digits,
            exponent != 0 || text.find('E') != std::string::npos ? exponent : pointAt - first - 1};
}

// The 15-digit rounding as the standard library gives it: the reference.
std::pair<std::string, int> Reference15(double magnitude) {
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 14);
    std::string text(buf, res.ptr);
    // The library writes a small e, while DigitsOf looks for E.
    text[text.find('e')] = 'E';
    return DigitsOf(text);
}

std::string ReferenceFixed(double magnitude, int decimals) {
    // The largest double has 309 digits before the point, so 400 characters hold any magnitude at
    // ten decimals. to_chars adds no terminating zero, hence the end pointer.
    char buf[400];
    return std::string(
        buf,
        std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, decimals).ptr);
}

// Every digit of the fast forms is the reference's: the 15-digit form and the fixed forms
// (10 decimals for DXF, 4 for the host and NC). TERVANE_NUMBER_SAMPLES sets the count per
// distribution (the suite runs 300,000; the full check 100,000,000).
void ExpectExact(double v) {
    const double magnitude = std::fabs(v);
    // Random bit patterns also produce infinities and not-a-number, and stepping down from the
    // smallest double gives zero. None of them has digits to compare.
    if (magnitude == 0 || !std::isfinite(magnitude)) {
        return;
    }
    const auto [digits, exponent] = DigitsOf(SignedBlankText(magnitude));
    const auto [refDigits, refExponent] = Reference15(magnitude);
    // A failed assertion leaves only this function, and the caller goes on. The hexadecimal form
    // shows the exact value.
    ASSERT_EQ(digits, refDigits) << std::hexfloat << magnitude;
    ASSERT_EQ(exponent, refExponent) << std::hexfloat << magnitude;
    if (magnitude < 1e30) {
        for (const int decimals : {10, 4}) {
            ASSERT_EQ(FixedText(magnitude, decimals), ReferenceFixed(magnitude, decimals))
                << std::hexfloat << magnitude;
        }
    }
}

TEST(NumberText, FastFormsAreExactToTheLastDigit) {
    const double edges[] = {
        12345678901234.5,  // ties at the 15th digit, either way to even
        12345678901235.5,
        0.5,
        1.5,
        2.5,
        0.00012345,  // 1E-05 and 1E+15, where the forms switch
        0.0001,
        0.00001,
        9.9999999999999e-6,
        999999999999999.0,
        999999999999999.5,
        1e15,
        9.999999999999995e14,  // rounds up into the next decade
        9.9999999999999949e14,
        1e-13,
        9.99999999999999e-14,
        std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::max(),
        -263.9519102625655,
        0.1,
        0.3,
        2.675,  // a value whose decimal looks like a tie and is not
        1.0000000000000002,
        0.00005,  // ties of the fixed forms
        0.00015,
        0.00025,
        5e-11,
        1.5e-10,
    };
    // For a positive value below 1e300 the two steps are its neighbours below and above, so a tie
    // is tried together with the values just to either side of it.
    for (const double v : edges) {
        ExpectExact(v);
        ExpectExact(std::nextafter(v, 0.0));
        ExpectExact(std::nextafter(v, 1e300));
    }
    // Starts among the subnormal numbers and ends at the largest power of ten a double holds. The
    // decimal exponent changes at each power, so an exponent off by one shows here.
    for (int k = -320; k <= 308; ++k) {
        const double p = std::pow(10.0, k);
        ExpectExact(p);
        ExpectExact(std::nextafter(p, 0.0));
        ExpectExact(std::nextafter(p, 1e300));
    }
    for (int k = -40; k <= 60; ++k) {
        // k = -11 gives 1 / 2048 and 3 / 2048, ties at ten decimals; k = -5 gives 1 / 32 =
        // 0.03125, a tie at four.
        ExpectExact(std::ldexp(1.0, k));  // halves and quarters: exact ties for the fixed forms
        ExpectExact(std::ldexp(3.0, k));
    }
}

TEST(NumberText, FastFormsAreExactOnRandomValues) {
    const char* env = std::getenv("TERVANE_NUMBER_SAMPLES");
    // Expects a plain decimal count; a text that is not a number reads as 0 and draws no samples.
    const long samples = env ? std::atol(env) : 300'000;
    std::mt19937_64 random(2026);
    std::uniform_real_distribution<double> coordinates(-1000.0, 1000.0);
    for (long i = 0; i < samples; ++i) {
        const double c = coordinates(random);
        ExpectExact(c);                                // full precision
        ExpectExact(std::round(c * 1e3) / 1e3);        // few decimals
        ExpectExact(std::bit_cast<double>(random()));  // the whole exponent range
        // Without this check, one wrong digit could be reported again for each of the remaining
        // samples.
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace tervane
