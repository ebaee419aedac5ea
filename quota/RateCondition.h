#pragma once

#include <optional>
#include <string>

namespace qw {

// The advanced condition of a rate fee, written in words over the fixed
// columns of a fee item:
//
//   condition  := term { ("并且" | "或者") term }
//   term       := field ("等于" | "不等于") "[" value "]" | "(" condition ")"
//   field      := 工程一级 … 工程九级 | 材料类别 | 供应类别 | 冬季施工 | 夜间施工 | 干扰施工
//   value      := any text without "[", "]", "'" and ","
//
// Blanks and commas between words are ignored; parentheses may be the
// full-width （ and ） as well. The rate definition page refuses a condition
// that does not parse; the rate fee recalculation turns a stored one into SQL.

// The condition as a SQL boolean expression over the fee item columns, every
// value quoted: "工程一级等于[装饰]并且供应类别不等于[甲供]" gives
// "gc1='装饰' and gylb!='甲供'". An empty (or blank) condition gives "".
// Nothing when the text does not follow the grammar.
std::optional<std::string> rateConditionSql(const std::string& condition);

inline bool isRateCondition(const std::string& condition) { return rateConditionSql(condition).has_value(); }

}  // namespace qw
