#pragma once
// The quota table the benchmarks price from: classes × 10 grades × 100 area
// bands (10, 20, … 1000), each row with its price and quota number, and the
// definition that looks a price up in it by class, grade and area band.

#include <string>
#include <vector>

#include "quota/Definition.h"
#include "store/Types.h"

namespace qw::bench {

inline constexpr int kGrades = 10;
inline constexpr int kAreas = 100;

inline std::string className(int i) { return "类" + std::to_string(i); }
inline std::string gradeName(int i) { return "级" + std::to_string(i); }
inline std::string areaOf(int a) { return std::to_string(a * 10); }
inline std::string priceOf(int c, int g, int a) { return std::to_string(100 + c + g + a * 3); }

inline std::vector<TextList> quotaTableRows(int classes) {
  std::vector<TextList> rows;
  rows.reserve(static_cast<std::size_t>(classes * kGrades * kAreas));
  for (int c = 0; c < classes; ++c)
    for (int g = 0; g < kGrades; ++g)
      for (int a = 1; a <= kAreas; ++a)
        rows.push_back({className(c), gradeName(g), areaOf(a), priceOf(c, g, a),
                        "Q-" + std::to_string(c) + "-" + std::to_string(g) + "-" + std::to_string(a), "平方米", ""});
  return rows;
}

// The definition over that table; its one workload is given.
inline Definition quotaTableDefinition(const Workload& workload) {
  Definition d;
  d.description = "基准";
  d.workloads = {workload};
  d.inputs = {{"char", "类别", "select-one"}, {"char", "等级", "select-one"}, {"num", "面积", "text"}};
  d.outputs = {{"num", "单价"}};
  d.tableFields = {{"char", "类别", "Yes"}, {"char", "等级", "Yes"}, {"num", "面积", ""}, {"num", "单价", ""},
                   {"char", "定额编号", ""}, {"char", "定额单位", ""}, {"char", "说明", ""}};
  d.query.conditions = {{"", "等于", "类别"}, {"", "等于", "等级"}, {"", "区间取值", "面积"}};
  d.query.results = {{"", "面积", "2"}, {"", "单价", "2"}};
  d.rule.parms = {{"input", "面积", "1"}};
  d.rule.countResult = {"", "单价"};
  d.rule.formulaType = "2";
  return d;
}

}  // namespace qw::bench
