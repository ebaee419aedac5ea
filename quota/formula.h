#pragma once

#include <string>

#include "store/Types.h"

namespace qw {

// The ten formula types that turn a definition's parameter list into a price.
// Positions are read as numbers (blanks trimmed, "," removed, anything else
// than digits, "-" and "." reads 0); a position the list does not reach reads
// 0 as well, and the note says so.
class formula {
 public:
  virtual ~formula() = default;

  double compute(const std::string& type, const TextList& parameters) const;
  // As above; note receives a user message when the list was too short or a
  // whole-step formula met a step size of zero (then no step is added).
  double compute(const std::string& type, const TextList& parameters, std::string& note) const;
};

// The label a definition's rule summary shows for a formula type ("1 返回参数值"
// for "1"); empty for a text that names no type.
std::string formulaTypeLabel(const std::string& type);

constexpr const char* kShortParameterList = "公式参数不足，缺少的参数按零计算。";
constexpr const char* kZeroStepSize = "公式的步长为零，区段外不再递增。";

}  // namespace qw
