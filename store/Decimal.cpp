/*
 * Implements Decimal as a signed 128-bit count of 10^-12 units. Every result goes through checked,
 * which turns a magnitude of kLimit units (10^24 in value) or more into an Overflow value. The
 * operators pass on the first operand in an error state before computing anything. Products and
 * quotients work on magnitudes through helpers that cap at kLimit, and the sign is put back
 * afterwards. Parsing and printing work digit by digit without floating point.
 */
#include "store/Decimal.h"

#include <algorithm>

namespace qw {

namespace {

using Units = __int128;

// Exact for any n up to 38, as 10^38 is the largest power of ten below 2^127.
constexpr Units powerOfTen(int n) {
  Units p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

constexpr Units kOne = powerOfTen(Decimal::kFractionDigits);
// Magnitudes of kLimit units and above are an overflow.
constexpr Units kLimit = powerOfTen(Decimal::kIntegerDigits + Decimal::kFractionDigits);
// All bits but the sign bit: the largest positive 128-bit value.
constexpr Units kMaxUnits = ~(Units(1) << 127);

Units magnitude(Units u) { return u < 0 ? -u : u; }

// n / d for n, d >= 0, d > 0, rounded half away from zero.
Units divideRounded(Units n, Units d) {
  Units q = n / d;
  Units r = n % d;
  // r >= d - r is 2r >= d without the doubling: 7/2 gives q 3 and r 1, and rounds up to 4.
  return r >= d - r ? q + 1 : q;
}

// a x b / 10^12 for 0 <= a, b < kLimit, rounded half away from zero; a result
// of kLimit or more comes back as kLimit. Each operand is split into its whole
// and fraction units so that no partial product leaves 128 bits.
Units multiplyMagnitudes(Units a, Units b) {
  Units aWhole = a / kOne, aFraction = a % kOne;
  Units bWhole = b / kOne, bFraction = b % kOne;
  Units wholePart = 0;
  // a x bWhole is the only product that can overflow, so only it is checked; aWhole x bFraction
  // stays below 10^36 and aFraction x bFraction below 10^24.
  if (__builtin_mul_overflow(a, bWhole, &wholePart) || wholePart >= kLimit) return kLimit;
  // Example: 1.5 x 2.25 is 3 + 0.25 + 0.125 (in units of 10^12); the last term comes from dividing
  // 0.5 x 0.25 x 10^24 by kOne, giving 3.375.
  Units result = wholePart + aWhole * bFraction + divideRounded(aFraction * bFraction, kOne);
  return std::min(result, kLimit);
}

// a x 10^12 / b for 0 <= a < kLimit, 0 < b < kLimit, rounded half away from
// zero; a result of kLimit or more comes back as kLimit.
Units divideMagnitudes(Units a, Units b) {
  // When a x 10^12 fits, one rounded division gives the result.
  if (a <= kMaxUnits / kOne) return std::min(divideRounded(a * kOne, b), kLimit);
  Units quotient = a / b;
  // A whole quotient of 10^24 or more would reach kLimit after the twelve fraction digits.
  if (quotient >= kLimit / kOne) return kLimit;
  Units remainder = a % b;
  // Long division: each step appends one fraction digit, and since the remainder stays below b,
  // remainder x 10 stays within 128 bits.
  for (int digit = 0; digit < Decimal::kFractionDigits; ++digit) {
    remainder *= 10;
    quotient = quotient * 10 + remainder / b;
    remainder %= b;
  }
  return remainder >= b - remainder ? quotient + 1 : quotient;
}

// The decimal digits of a magnitude, at least `minimum` of them.
std::string digitsOf(Units value, int minimum) {
  std::string digits;
  // Most values fit 64 bits, whose division is many times cheaper.
  while (value > Units(UINT64_MAX)) {
    digits += static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  }
  // The minimum keeps leading zeros: 5 with minimum 3 gives "005", and zero with minimum 1 gives
  // "0".
  for (auto small = static_cast<std::uint64_t>(value); small > 0 || static_cast<int>(digits.size()) < minimum;
       small /= 10)
    digits += static_cast<char>('0' + static_cast<int>(small % 10));
  std::reverse(digits.begin(), digits.end());
  return digits;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view text) {
  const char* spaces = " \t\r\n";
  std::size_t begin = text.find_first_not_of(spaces);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(spaces) - begin + 1);
}

}  // namespace

Decimal Decimal::fromUnits(Units units) {
  Decimal d;
  d.units_ = units;
  return d;
}

Decimal Decimal::checked(Units units) {
  // Both signs share one bound, so negating a checked value can never overflow.
  return magnitude(units) >= kLimit ? failure(DecimalError::Overflow) : fromUnits(units);
}

// Any long long times 10^12 stays below kLimit, so no check is needed.
Decimal Decimal::fromInt(long long value) { return fromUnits(Units(value) * kOne); }

Decimal Decimal::fromScaled(std::int64_t unscaled, int scale) {
  // Beyond 31 fraction digits even the largest 64-bit value rounds to zero.
  if (scale > kFractionDigits + 19) return Decimal();
  // A scale of 12 … 31 divides the extra digits away: 1234567 at scale 14 is 12345.67 units,
  // rounded to 12346.
  if (scale >= kFractionDigits) {
    Units m = divideRounded(magnitude(Units(unscaled)), powerOfTen(scale - kFractionDigits));
    return fromUnits(unscaled < 0 ? -m : m);
  }
  // Below scale -24, any non-zero value is at least 10^25.
  if (scale < -kIntegerDigits) return unscaled == 0 ? Decimal() : failure(DecimalError::Overflow);
  Units factor = powerOfTen(kFractionDigits - scale);
  Units m = magnitude(Units(unscaled));
  // Checked before multiplying so the product cannot leave 128 bits; 1234567 at scale 6 has factor
  // 10^6 and becomes 1.234567.
  if (m > kLimit / factor) return failure(DecimalError::Overflow);
  return checked(Units(unscaled) * factor);
}

Decimal Decimal::failure(DecimalError why) {
  Decimal d;
  // None is never stored, so a failure is never ok().
  d.error_ = why == DecimalError::None ? DecimalError::NotANumber : why;
  return d;
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
  std::string_view body = trimmed(text);
  std::size_t at = 0;
  bool negative = false;
  if (at < body.size() && (body[at] == '-' || body[at] == '+')) negative = body[at++] == '-';
  Units whole = 0;
  bool digits = false, tooLarge = false;
  for (; at < body.size(); ++at) {
    char c = body[at];
    if (isDigit(c)) {
      digits = true;
      whole = whole * 10 + (c - '0');
      // On reaching 10^24 the whole part is flagged and restarted at 0, so later digits cannot
      // overflow; the flag is reported only once the text has parsed.
      if (whole >= kLimit / kOne) {
        tooLarge = true;
        whole = 0;
      }
    } else if (c == ',') {
      // A comma must sit between two digits: "1,234" parses, but "1,,2", ",5" and "1," do not.
      bool between = at > 0 && isDigit(body[at - 1]) && at + 1 < body.size() && isDigit(body[at + 1]);
      if (!between) return std::nullopt;
    } else {
      break;
    }
  }
  Units fraction = 0;
  int fractionDigits = 0;
  bool roundUp = false;
  if (at < body.size() && body[at] == '.') {
    for (++at; at < body.size() && isDigit(body[at]); ++at) {
      digits = true;
      if (fractionDigits < kFractionDigits) {
        fraction = fraction * 10 + (body[at] - '0');
        ++fractionDigits;
      } else if (fractionDigits++ == kFractionDigits) {
        roundUp = body[at] >= '5';
      }
    }
  }
  // Text with no digit at all, or with anything left after the number, is not a number; "1." and
  // ".5" both parse.
  if (!digits || at != body.size()) return std::nullopt;
  if (tooLarge) return failure(DecimalError::Overflow);
  // Pads the fraction to twelve digits: ".5" gives 5 x 10^11 units.
  Units scaledFraction = fraction * powerOfTen(kFractionDigits - std::min(fractionDigits, kFractionDigits));
  Units m = whole * kOne + scaledFraction + (roundUp ? 1 : 0);
  return checked(negative ? -m : m);
}

Decimal Decimal::operator+(const Decimal& other) const {
  // The left operand's error wins when both are in an error state.
  if (!ok()) return *this;
  if (!other.ok()) return other;
  return checked(units_ + other.units_);
}

Decimal Decimal::operator-(const Decimal& other) const {
  if (!ok()) return *this;
  if (!other.ok()) return other;
  return checked(units_ - other.units_);
}

Decimal Decimal::operator*(const Decimal& other) const {
  if (!ok()) return *this;
  if (!other.ok()) return other;
  // The product of two NUMERIC(16,6) values is below 10^20 with 12 fraction digits, so
  // multiplyMagnitudes gives it exactly.
  Units m = multiplyMagnitudes(magnitude(units_), magnitude(other.units_));
  return checked(sign() * other.sign() < 0 ? -m : m);
}

Decimal Decimal::operator/(const Decimal& other) const {
  if (!ok()) return *this;
  if (!other.ok()) return other;
  if (other.units_ == 0) return failure(DecimalError::DivisionByZero);
  Units m = divideMagnitudes(magnitude(units_), magnitude(other.units_));
  return checked(sign() * other.sign() < 0 ? -m : m);
}

Decimal Decimal::operator-() const { return ok() ? fromUnits(-units_) : *this; }

std::strong_ordering Decimal::operator<=>(const Decimal& other) const {
  // Any number sorts before any error state.
  if (ok() != other.ok()) return ok() ? std::strong_ordering::less : std::strong_ordering::greater;
  if (!ok()) return static_cast<int>(error_) <=> static_cast<int>(other.error_);
  return units_ < other.units_   ? std::strong_ordering::less
         : units_ > other.units_ ? std::strong_ordering::greater
                                 : std::strong_ordering::equal;
}

bool Decimal::operator==(const Decimal& other) const {
  // Error values always hold 0 units, so two errors of one kind are equal.
  return error_ == other.error_ && units_ == other.units_;
}

Decimal Decimal::rounded(int places) const {
  if (!ok() || places >= kFractionDigits) return *this;
  // A step beyond 10^36 units rounds every value that can be held to 0.
  if (places < -kIntegerDigits) return Decimal();
  Units step = powerOfTen(kFractionDigits - places);
  // Example: 1.235 to 2 places divides its units by 10^10; 123.5 rounds to 124, giving 1.24.
  Units m = divideRounded(magnitude(units_), step) * step;
  // Rounding up can reach kLimit, hence the check.
  return checked(units_ < 0 ? -m : m);
}

Decimal Decimal::truncated() const {
  if (!ok()) return *this;
  // Integer division of the units truncates toward zero, so -2.7 gives -2.
  return fromUnits(units_ / kOne * kOne);
}

Decimal Decimal::truncatedQuotient(const Decimal& divisor) const {
  if (!ok()) return *this;
  if (!divisor.ok()) return divisor;
  if (divisor.units_ == 0) return failure(DecimalError::DivisionByZero);
  // Both operands carry the same 10^12 scale, so dividing the units gives the whole quotient
  // directly: 7 by 2 gives 3 and -7 by 2 gives -3.
  Units quotient = units_ / divisor.units_;
  if (magnitude(quotient) >= kLimit / kOne) return failure(DecimalError::Overflow);
  return fromUnits(quotient * kOne);
}

std::string Decimal::toFixed(int places) const {
  if (!ok()) return "";
  places = std::clamp(places, 0, kFractionDigits);
  Units m = magnitude(rounded(places).units_) / powerOfTen(kFractionDigits - places);
  // places + 1 digits guarantee a digit before the point: 0.05 to 2 places gives "005", printed as
  // "0.05".
  std::string digits = digitsOf(m, places + 1);
  // The sign goes only on a value that stays non-zero after rounding, so -0.001 to 2 places prints
  // "0.00".
  std::string out = units_ < 0 && m != 0 ? "-" : "";
  out += digits.substr(0, digits.size() - places);
  if (places > 0) out += "." + digits.substr(digits.size() - places);
  return out;
}

std::string Decimal::text() const {
  std::string fixed = toFixed(kFractionDigits);
  if (fixed.empty()) return fixed;
  // The point in toFixed(12) always leaves a non-zero character to stop at: "3.000000000000"
  // becomes "3." and then "3".
  fixed.erase(fixed.find_last_not_of('0') + 1);
  if (fixed.back() == '.') fixed.pop_back();
  return fixed;
}

}  // namespace qw
