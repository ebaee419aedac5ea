#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/Types.h"

namespace qw {

// The advanced condition of a rate definition, in words:
//   condition  := term { 或者 term }
//   term       := factor { 并且 factor }
//   factor     := ( condition ) | field (等于 | 不等于) [value]
//   field      := 工程一级 … 工程九级 | 材料类别 | 供应类别 | 冬季施工 | 夜间施工 | 干扰施工
// Commas and blanks between the words count for nothing. A condition is only
// ever parsed into this tree; it never reaches SQL as text.
class RateCondition {
 public:
  // The columns a field word stands for: gc1 … gc9, lb5, gylb, lb6, lb7, lb8.
  static const TextList& columns();

  // The parsed condition, or none with the reason in error.
  static std::optional<RateCondition> parse(const std::string& text, std::string& error);

  // The values of one fee row by column (as columns() names them); a column
  // that the row lacks is NULL.
  using Row = std::vector<std::optional<std::string>>;
  // Whether the row counts, compared as the database compares: trailing
  // blanks do not count, and a comparison with NULL never holds.
  bool matches(const Row& row) const;
  // The condition as SQL, every value through the quoting helper.
  std::string toSql() const;

  struct Node;

 private:
  explicit RateCondition(std::shared_ptr<const Node> root) : root_(std::move(root)) {}
  std::shared_ptr<const Node> root_;
};

// Whether a rate definition may store the condition: empty, or in the
// grammar with no comma or quote inside a [value] (stored layouts join values
// with commas).
bool isRateCondition(const std::string& condition);

}  // namespace qw
