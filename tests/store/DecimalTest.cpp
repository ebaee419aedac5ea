/*
 * Tests Decimal, a decimal number that keeps up to twelve fractional digits and at most 24 integer
 * digits, as the overflow cases show. A failure is a value carrying a DecimalError, not an
 * exception. Such a value prints no text, stays a failure through later arithmetic and sorts after
 * every number. The cases cover parsing typed text, rounding, exact arithmetic, reading scaled
 * integers and ordering.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "store/Decimal.h"

namespace qw {
namespace {

// An unparseable text fails the test, but the helper still returns a NotANumber failure, so the
// calling expression can run on.
Decimal d(const std::string& text) {
  std::optional<Decimal> value = Decimal::parse(text);
  EXPECT_TRUE(value.has_value()) << "'" << text << "' should parse";
  return value.value_or(Decimal::failure(DecimalError::NotANumber));
}

// Commas are accepted only between groups of digits before the point, so "1,", ",1", "1,,000" and
// "1.0,5" fail. Whitespace is trimmed at the ends but refused inside. Exponents, hex, nan and inf
// are refused. The text drops extra zeros, and "-0" or a negative value that rounds away gives
// "0", never "-0".
TEST(Decimal, ParsesWhatPeopleTypeAndRefusesWhatIsNotANumber) {
  struct Case {
    std::string typed;
    std::string text;  // empty: not a number
  };
  const std::vector<Case> cases = {
      {"1,234.5", "1234.5"},
      {"  -1,234.5  ", "-1234.5"},
      {"1,000,000", "1000000"},
      {"+3", "3"},
      {"007.50", "7.5"},
      {".5", "0.5"},
      {"5.", "5"},
      {"-0", "0"},
      {"\t12\r\n", "12"},
      {"9999999999.999999", "9999999999.999999"},
      {"0.0000000000005", "0.000000000001"},  // past twelve digits: half away from zero
      {"-0.0000000000004999", "0"},
      {"", ""},
      {"   ", ""},
      {"abc", ""},
      {"1.2.3", ""},
      {"12-5", ""},
      {"-", ""},
      {".", ""},
      {"--1", ""},
      {"1e5", ""},
      {"1,", ""},
      {",1", ""},
      {"1,,000", ""},
      {"1.0,5", ""},
      {"1 000", ""},
      {"十", ""},
      {"0x10", ""},
      {"nan", ""},
      {"inf", ""},
  };
  for (const auto& c : cases) {
    std::optional<Decimal> value = Decimal::parse(c.typed);
    if (c.text.empty()) {
      EXPECT_FALSE(value.has_value()) << "'" << c.typed << "' is not a number";
    } else {
      ASSERT_TRUE(value.has_value()) << "'" << c.typed << "'";
      EXPECT_TRUE(value->ok()) << "'" << c.typed << "'";
      EXPECT_EQ(value->text(), c.text) << "'" << c.typed << "'";
    }
  }
}

// A number too large to hold still parses, but as an Overflow failure with empty text. This keeps
// it apart from text that is not a number. The largest value that holds has 24 integer digits and
// twelve fractional digits, while the first failing case has 25 digits.
TEST(Decimal, NumbersTooLargeToHoldAreAnOverflowNotAFigure) {
  for (const char* typed : {"1000000000000000000000000", "-1,000,000,000,000,000,000,000,000",
                            "99999999999999999999999999999999999999999999.5"}) {
    std::optional<Decimal> value = Decimal::parse(typed);
    ASSERT_TRUE(value.has_value()) << typed;
    EXPECT_EQ(value->error(), DecimalError::Overflow) << typed;
    EXPECT_EQ(value->text(), "") << typed;
  }
  EXPECT_TRUE(d("999999999999999999999999.999999999999").ok());
}

// Rounding works on the exact decimal value. 1.005, 0.285 and 10.075 cannot be held exactly in
// binary floating point, yet here they round up. A negative value that rounds to zero prints
// without a sign ("0.00"), and toFixed pads with zeros. A carry runs through every digit:
// 9999999999.9999995 becomes 10000000000.000000.
TEST(Decimal, RoundsHalfAwayFromZeroOnTheDecimalValue) {
  struct Case {
    std::string value;
    int places;
    std::string fixed;
  };
  const std::vector<Case> cases = {
      {"1.005", 2, "1.01"},       {"0.285", 2, "0.29"},      {"10.075", 2, "10.08"},
      {"-1.005", 2, "-1.01"},     {"1.004999", 2, "1.00"},   {"-1.004999", 2, "-1.00"},
      {"2.5", 0, "3"},            {"-2.5", 0, "-3"},         {"0.49999", 0, "0"},
      {"1.23445", 4, "1.2345"},   {"-1.23445", 4, "-1.2345"}, {"0.00005", 4, "0.0001"},
      {"-0.004", 2, "0.00"},      {"12.5", 6, "12.500000"},  {"9999999999.999999", 6, "9999999999.999999"},
      {"9999999999.9999995", 6, "10000000000.000000"},       {"-9999999999.999999", 2, "-10000000000.00"},
      {"0", 2, "0.00"},           {"3", 0, "3"},             {"0.1234567890125", 12, "0.123456789013"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(d(c.value).toFixed(c.places), c.fixed) << c.value << " to " << c.places;
    // rounded must equal the value parsed from the toFixed text.
    EXPECT_EQ(d(c.value).rounded(c.places), d(c.fixed)) << c.value << " to " << c.places;
  }
  // A negative place count rounds left of the point: 1250 → 1300, half away from zero. truncated
  // drops the fraction toward zero, so -7.99 gives -7.
  EXPECT_EQ(d("1250").rounded(-2).text(), "1300");
  EXPECT_EQ(d("-7.99").truncated().text(), "-7");
  EXPECT_EQ(d("7.99").truncated().text(), "7");
}

// Division rounds at the twelfth fractional digit, half away from zero: 2/3 → 0.666666666667 and
// 0.000000000002/3 → 0.000000000001. A product smaller than that digit, such as 0.000001 ×
// 0.0000001, becomes 0. The product of the largest NUMERIC(16,6) values still fits within 24
// integer digits.
TEST(Decimal, ArithmeticIsExactWhereDecimalsAreExact) {
  struct Case {
    std::string a;
    char op;
    std::string b;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"2.01", '*', "2.5", "5.025"},
      {"3.35", '*', "1.5", "5.025"},
      {"0.375", '+', "0.375", "0.75"},
      {"0.1", '+', "0.2", "0.3"},
      {"1", '-', "0.9", "0.1"},
      {"-0.25", '*', "-4", "1"},
      {"-0.25", '*', "4", "-1"},
      {"1", '/', "3", "0.333333333333"},
      {"2", '/', "3", "0.666666666667"},
      {"-2", '/', "3", "-0.666666666667"},
      {"1", '/', "8", "0.125"},
      {"10", '/', "-4", "-2.5"},
      // The extremes of NUMERIC(16,6) and their products.
      {"9999999999.999999", '*', "9999999999.999999", "99999999999999980000.000000000001"},
      {"9999999999.999999", '+', "0.000001", "10000000000"},
      {"-9999999999.999999", '-', "9999999999.999999", "-19999999999.999998"},
      {"0.000001", '*', "0.000001", "0.000000000001"},
      {"0.000001", '*', "0.0000001", "0"},
      {"123456789012345678901234", '/', "1000000000000", "123456789012.345678901234"},
      {"999999999999999999999999", '/', "999999999999999999999999", "1"},
      {"100000000000000000000000", '/', "3", "33333333333333333333333.333333333333"},
      {"0.000000000001", '/', "3", "0"},
      {"0.000000000002", '/', "3", "0.000000000001"},
      // Whole-step division: truncated toward zero, exact at any size.
      {"7", 'q', "2", "3"},
      {"-7", 'q', "2", "-3"},
      {"7", 'q', "-2", "-3"},
      {"99999999999999999999999", 'q', "3", "33333333333333333333333"},
      {"99999999999999999999998", 'q', "99999999999999999999999", "0"},
  };
  for (const auto& c : cases) {
    Decimal a = d(c.a), b = d(c.b);
    Decimal r = c.op == '+' ? a + b : c.op == '-' ? a - b : c.op == '*' ? a * b : c.op == '/' ? a / b
                                                                                  : a.truncatedQuotient(b);
    EXPECT_TRUE(r.ok()) << c.a << c.op << c.b;
    EXPECT_EQ(r.text(), c.result) << c.a << c.op << c.b;
  }
  // A default Decimal is zero, and ten additions of 0.1 give exactly 1.
  Decimal sum;
  for (int i = 0; i < 10; ++i) sum += d("0.1");
  EXPECT_EQ(sum, Decimal::fromInt(1));
  EXPECT_EQ(d("2.01") * d("2.5"), d("3.35") * d("1.5"));
}

// Any zero divisor, 0/0 included, gives DivisionByZero. A result beyond 24 integer digits gives
// Overflow, and fromScaled(1, -24) is such a result (10^24). An error already in an operand is
// kept: (big × big)/0 stays Overflow and (1/0) × 0 stays DivisionByZero. Each failure prints no
// figure and does not count as zero.
TEST(Decimal, DivisionByZeroAndOverflowAreErrorsThatPropagate) {
  struct Case {
    Decimal value;
    DecimalError error;
  };
  Decimal big = d("999999999999999999999999");
  const std::vector<Case> cases = {
      {d("1") / Decimal(), DecimalError::DivisionByZero},
      {Decimal() / Decimal(), DecimalError::DivisionByZero},
      {d("5").truncatedQuotient(Decimal()), DecimalError::DivisionByZero},
      {big.truncatedQuotient(d("0.1")), DecimalError::Overflow},
      {big + d("1"), DecimalError::Overflow},
      {-big - d("1"), DecimalError::Overflow},
      {big * d("1.000001"), DecimalError::Overflow},
      {big * big, DecimalError::Overflow},
      {d("-1000000000000") * d("1000000000000"), DecimalError::Overflow},
      {big / d("0.1"), DecimalError::Overflow},
      {big / d("0.000000000001"), DecimalError::Overflow},
      {(d("1") / Decimal()) * Decimal(), DecimalError::DivisionByZero},
      {Decimal() + (big * big), DecimalError::Overflow},
      {-(d("1") / Decimal()), DecimalError::DivisionByZero},
      {(d("1") / Decimal()).rounded(2), DecimalError::DivisionByZero},
      {(big * big) / Decimal(), DecimalError::Overflow},
      {Decimal::fromScaled(1, -24), DecimalError::Overflow},
      {Decimal::failure(DecimalError::NotANumber) + d("1"), DecimalError::NotANumber},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_FALSE(cases[i].value.ok()) << "case " << i;
    EXPECT_EQ(cases[i].value.error(), cases[i].error) << "case " << i;
    EXPECT_EQ(cases[i].value.toFixed(2), "") << "case " << i << " never prints a figure";
    EXPECT_FALSE(cases[i].value.isZero()) << "case " << i;
  }
  // 999999999999.999999 squared is just under 10^24, so it still holds.
  EXPECT_TRUE((big * d("1")).ok());
  EXPECT_TRUE((big / d("1")).ok());
  EXPECT_TRUE((d("999999999999.999999") * d("999999999999.999999")).ok());
}

// fromScaled gives unscaled × 10^-scale, so a negative scale multiplies. Digits past the twelfth
// are rounded half away from zero: 15e-13 → 0.000000000002 and INT64_MAX e-18 → 9.223372036855.
// With scale 32 the value rounds to 0.
TEST(Decimal, ReadsNumericScaledIntegersExactly) {
  struct Case {
    std::int64_t unscaled;
    int scale;
    std::string text;
  };
  const std::vector<Case> cases = {
      {9999999999999999LL, 6, "9999999999.999999"},
      {-9999999999999999LL, 6, "-9999999999.999999"},
      {INT64_MAX, 6, "9223372036854.775807"},
      {INT64_MIN, 6, "-9223372036854.775808"},
      {INT64_MAX, 0, "9223372036854775807"},
      {1250, 2, "12.5"},
      {-5, 0, "-5"},
      {12, -3, "12000"},
      {15, 13, "0.000000000002"},
      {-15, 13, "-0.000000000002"},
      {INT64_MAX, 18, "9.223372036855"},
      {INT64_MAX, 31, "0.000000000001"},
      {INT64_MIN, 31, "-0.000000000001"},
      {INT64_MAX, 32, "0"},
      {0, 0, "0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Decimal::fromScaled(c.unscaled, c.scale).text(), c.text) << c.unscaled << "e-" << c.scale;
  EXPECT_EQ(Decimal::fromInt(-42).text(), "-42");
  EXPECT_EQ(Decimal::fromInt(INT64_MIN).text(), "-9223372036854775808");
}

// Numbers sort by value, so 0.10 and 0.1 are equal, and failures sort after every number. The test
// expects DivisionByZero to sort before Overflow. A failure built with None becomes NotANumber, so
// a failure always names an error.
TEST(Decimal, ComparesByValueWithErrorsAfterEveryNumber) {
  std::vector<Decimal> values = {d("2"), Decimal::failure(DecimalError::Overflow), d("-1.5"), d("0.10"),
                                 d("0.1"), Decimal::failure(DecimalError::DivisionByZero)};
  std::sort(values.begin(), values.end());
  std::vector<std::string> texts;
  for (const auto& v : values) texts.push_back(v.ok() ? v.text() : "error");
  EXPECT_EQ(texts, (std::vector<std::string>{"-1.5", "0.1", "0.1", "2", "error", "error"}));
  EXPECT_EQ(values[4].error(), DecimalError::DivisionByZero);
  EXPECT_LT(d("-0.000000000001"), Decimal());
  EXPECT_EQ(d("-0"), Decimal());
  EXPECT_NE(Decimal::failure(DecimalError::Overflow), Decimal());
  EXPECT_EQ(d("-3").sign(), -1);
  EXPECT_EQ(d("0.000").sign(), 0);
  EXPECT_TRUE(d("0.000").isZero());
  EXPECT_EQ(Decimal::failure(DecimalError::None).error(), DecimalError::NotANumber);
}

}  // namespace
}  // namespace qw
