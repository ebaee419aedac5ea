/*
 * Evaluates the ten numbered formula types over a text parameter list. compute looks the type up
 * in a table of the highest position each type reads and runs that type's arithmetic on positions
 * read through Parameters, where a missing position reads zero. It sets the note when a whole-step
 * type meets a step size of zero, or else when the list is shorter than the type needs. An unknown
 * type gives zero and leaves the note untouched.
 */
#include "quota/formula.h"

#include <map>

#include "store/TextTools.h"

namespace qw {

namespace {

// The highest position each type reads.
const std::map<std::string, std::size_t>& highestPositions() {
  // For example, type 2 reads up to position 6, so a list of seven entries is complete and one of
  // six or fewer gets the short-list note; type 1 reads only position 0.
  static const std::map<std::string, std::size_t> positions = {
      {"1", 0}, {"2", 6}, {"3", 7}, {"4", 8}, {"5", 3}, {"6", 8}, {"7", 4}, {"8", 8}, {"9", 6}, {"10", 8}};
  return positions;
}

class Parameters {
 public:
  explicit Parameters(const TextList& list) : list_(list) {}
  // A position past the end of the list reads zero instead of failing. Parameters keeps a
  // reference, so the list must outlive it.
  Decimal operator[](std::size_t position) const {
    return position < list_.size() ? toNumber(list_[position]) : Decimal();
  }

 private:
  const TextList& list_;
};

// Steps counted from the end and rounded up (types 6 and 10), over the
// whole parts of the span and the step size.
Decimal stepsBeyondEnd(const Decimal& x, const Decimal& end, const Decimal& stepSize, bool& zeroStep) {
  // Worked example: x=27, end=10, step 5.9 gives divisor 5 and span 17, so q=3 and m=2, and the
  // result is 4. At x=25 the span is 15, m=0, and the result is 3. With x below end the span is
  // negative, and the result is clamped to 0.
  Decimal divisor = stepSize.truncated();
  if (divisor.isZero()) {
    zeroStep = true;
    return Decimal();
  }
  Decimal span = (x - end).truncated();
  Decimal q = span.truncatedQuotient(divisor);
  Decimal m = span - q * divisor;
  Decimal k = m.sign() > 0 ? q + Decimal::fromInt(1) : q;
  return k.sign() < 0 ? Decimal() : k;
}

Decimal evaluate(int type, const Parameters& p, bool& zeroStep) {
  const Decimal one = Decimal::fromInt(1);
  Decimal x = p[0];
  switch (type) {
    case 1:
      return x;
    case 2: {
      Decimal x1 = p[1], x2 = p[2], y1 = p[3], y2 = p[4], e = p[5], s = p[6];
      // Above e the value grows from y1 at slope s. Otherwise it interpolates between (x1,y1) and
      // (x2,y2): x1=0, x2=10, y1=100, y2=200, x=4 gives 140. Equal y's, equal x's (which would
      // divide by zero) or x at x1 give y1.
      if (x > e) return y1 + s * (x - e);
      if (y1 == y2 || x1 == x2 || x1 == x) return y1;
      return y1 + (y2 - y1) / (x2 - x1) * (x - x1);
    }
    case 3:
      return x > p[2] ? p[3] + p[7] * (x - p[2]) : p[3];
    case 4: {
      // The ratio to the base p[7] is returned unchanged when it is in an error state. Above 1,
      // each unit beyond adds p[8]: x=30 with base 10 gives p[3]+2*p[8].
      Decimal r = x / p[7];
      if (!r.ok()) return r;
      return r > one ? p[3] + p[8] * (r - one) : p[3];
    }
    case 5:
      return p[3];
    case 6: {
      Decimal k = stepsBeyondEnd(x, p[2], p[7], zeroStep);
      // The base is p[3] when x equals p[1], otherwise p[4]; the steps beyond p[2] then add p[8]
      // each.
      Decimal base = x == p[1] ? p[3] : p[4];
      return base + p[8] * k;
    }
    case 7:
      return x == p[1] ? p[3] : p[4];
    case 8: {
      // This counts the whole steps in x, less one: x=23 with step 5 gives q=4 and k=3, so the
      // result is p[3]+3*p[8]. A zero step gives p[3] alone and sets the note.
      Decimal divisor = p[7].truncated();
      if (divisor.isZero()) {
        zeroStep = true;
        return p[3];
      }
      Decimal q = x.truncated().truncatedQuotient(divisor);
      Decimal k = q.sign() > 0 ? q - one : q;
      return p[3] + p[8] * k;
    }
    case 9:
      if (x > p[5]) return p[3] + p[6] * (x - p[5]);
      return x == p[1] ? p[3] : p[4];
    case 10: {
      Decimal k = stepsBeyondEnd(x, p[2], p[7], zeroStep);
      return p[3] + p[8] * k;
    }
    default:
      return Decimal();
  }
}

}  // namespace

Decimal formula::compute(const std::string& type, const TextList& parameters) const {
  std::string ignored;
  return compute(type, parameters, ignored);
}

Decimal formula::compute(const std::string& type, const TextList& parameters, std::string& note) const {
  auto known = highestPositions().find(type);
  if (known == highestPositions().end()) return Decimal();
  bool zeroStep = false;
  // std::stoi cannot fail here, because only the ten table keys reach it.
  Decimal result = evaluate(std::stoi(type), Parameters(parameters), zeroStep);
  // The zero-step note takes precedence over the short-list note.
  if (zeroStep)
    note = kZeroStepSize;
  else if (parameters.size() <= known->second)
    note = kShortParameterList;
  return result;
}

}  // namespace qw
