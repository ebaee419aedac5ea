#pragma once

#include <string>

#include "store/Decimal.h"
#include "store/Types.h"

namespace qw {

// The ten formula types that turn a definition's parameter list into a price.
// Positions are read as numbers (blanks trimmed, "," between digits allowed;
// empty text and text that is not a number read 0); a position the list does
// not reach reads 0 as well, and the note says so. The arithmetic is exact
// decimal; a division by zero (type 4 with a base of zero) gives a value in
// the DivisionByZero state, never a figure.
class formula {
 public:
  virtual ~formula() = default;

  Decimal compute(const std::string& type, const TextList& parameters) const;
  // As above; note receives a user message when the list was too short or a
  // whole-step formula met a step size of zero (then no step is added).
  Decimal compute(const std::string& type, const TextList& parameters, std::string& note) const;
};

constexpr const char* kShortParameterList = "公式参数不足，缺少的参数按零计算。";
constexpr const char* kZeroStepSize = "公式的步长为零，区段外不再递增。";

}  // namespace qw
