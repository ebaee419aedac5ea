#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The one number type for amounts, prices, quantities, rates and coefficients.
namespace qw {

enum class DecimalError { None, DivisionByZero, Overflow, NotANumber };

// An exact decimal value held as a count of 10^-12 units in a 128-bit integer.
// Every NUMERIC(16,6) value and every product of two of them is held exactly,
// so + - and x of such values are exact; a quotient is rounded half away from
// zero at the twelfth fraction digit. A result whose magnitude reaches 10^24
// becomes DecimalError::Overflow. A value in an error state carries no number
// and passes its error on through every operation, so a chain of arithmetic
// is checked once, at its end.
class Decimal {
 public:
  static constexpr int kFractionDigits = 12;
  static constexpr int kIntegerDigits = 24;

  Decimal() = default;  // 0
  static Decimal fromInt(long long value);
  // A NUMERIC column's scaled integer: value = unscaled / 10^scale. A scale
  // above twelve rounds half away from zero; a negative scale multiplies.
  static Decimal fromScaled(std::int64_t unscaled, int scale);
  static Decimal failure(DecimalError why);
  // What people type: optional surrounding spaces, a sign, digits with
  // optional thousands separators between them ("1,234.5"), an optional
  // fraction. Not a number, and empty text, give nullopt; a number too large
  // to hold gives an Overflow value. Digits past the twelfth fraction digit
  // round half away from zero.
  static std::optional<Decimal> parse(std::string_view text);

  bool ok() const { return error_ == DecimalError::None; }
  DecimalError error() const { return error_; }

  Decimal operator+(const Decimal& other) const;
  Decimal operator-(const Decimal& other) const;
  Decimal operator*(const Decimal& other) const;
  Decimal operator/(const Decimal& other) const;  // by zero -> DivisionByZero
  Decimal operator-() const;
  Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
  Decimal& operator-=(const Decimal& other) { return *this = *this - other; }
  Decimal& operator*=(const Decimal& other) { return *this = *this * other; }
  Decimal& operator/=(const Decimal& other) { return *this = *this / other; }

  // Numbers in value order; values in an error state come after every number,
  // ordered by their error, so that sorting and equality stay well defined.
  std::strong_ordering operator<=>(const Decimal& other) const;
  bool operator==(const Decimal& other) const;

  bool isZero() const { return ok() && units_ == 0; }
  int sign() const { return units_ > 0 ? 1 : units_ < 0 ? -1 : 0; }

  Decimal rounded(int places) const;  // half away from zero, on the decimal value
  Decimal truncated() const;          // integer part, toward zero
  // The quotient truncated toward zero, as C integer division gives it for
  // whole numbers (exact, whatever the size); by zero -> DivisionByZero.
  Decimal truncatedQuotient(const Decimal& divisor) const;
  // Rounded to `places` (0..12) and printed with exactly that many fraction
  // digits ("%f" is toFixed(6)). Empty for a value in an error state.
  std::string toFixed(int places) const;
  // The shortest plain text: no exponent, no trailing zeros ("1250.5", "3",
  // "-0.25"). Empty for a value in an error state.
  std::string text() const;

 private:
  using Units = __int128;  // GCC's 128-bit integer: a value times 10^12
  static Decimal fromUnits(Units units);
  static Decimal checked(Units units);

  Units units_ = 0;
  DecimalError error_ = DecimalError::None;
};

}  // namespace qw
