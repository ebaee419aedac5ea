// make_quota_fixture DIR: prepares the databases of a working directory with one
// priced quota definition, for browser tests of the quota pages. Run it before
// the program starts on DIR (the embedded engine locks the files).
//
// The engineering tree gets 1.装饰工程 > 2.地面; the floor definition looks up
// 单价 by 材质 (equal) and 面积 (value range 10, 20, 30), interpolates (formula
// type 2), multiplies by 1.2 in winter (冬季 = 是) and by the workload 房间数,
// and divides by the workload 间距.
// Prints the definition code.
#include <iostream>

#include "quota/DefinitionWriter.h"
#include "store/Schema.h"
#include "tests/quota/QuotaFixture.h"

namespace {

using namespace qw;

Definition floorDefinition() {
  Definition definition;
  definition.description = "地面铺装";
  definition.workloads = {{"input-gzl", "房间数", "1", "1", "乘法", "Yes"}, {"input-gzl", "间距", "1", "", "除法", ""}};
  definition.inputs = {{"char", "材质", "select-one"}, {"num", "面积", "text"}};
  definition.outputs = {{"num", "单价"}};
  definition.specialConditions = {{"乘法", "冬季", "", "1.2", "是"}};
  definition.tableFields = {{"char", "材质", "Yes"}, {"num", "面积", ""},     {"num", "单价", ""},
                            {"char", "定额编号", ""}, {"char", "定额单位", ""}, {"char", "说明", ""}};
  definition.query.conditions = {{"", "等于", "材质"}, {"", "区间取值", "面积"}};
  definition.query.results = {{"", "面积", "2"}, {"", "单价", "2"}};
  definition.rule.parms = {{"input", "面积", "1"}};
  definition.rule.countResult = {"", "单价"};
  definition.rule.formulaType = "2";
  definition.rule.formulaDescription = "平均插入法";
  return definition;
}

bool prepare(const std::string& dir, std::string& code) {
  std::string error;
  if (!ensureDatabase(dir, kQuotaFile, DatabaseKind::Quota, error) ||
      !ensureDatabase(dir, kBudgetFile, DatabaseKind::Budget, error)) {
    std::cerr << error << "\n";
    return false;
  }
  SQLTools quota(dir, kQuotaFile);
  SQLTools budget(dir, kBudgetFile);
  test::TreeBuilder gc;
  std::string floor = gc.add(gc.add("", "装饰工程"), "地面");
  if (!gc.save(budget, "gc")) return false;
  code = test::definitionCode("DJ", floor);
  bool table = test::createQuotaTable(quota, code,
                                      {{"材质", "char"}, {"面积", "num"}, {"单价", "num"},
                                       {"定额编号", "char"}, {"定额单位", "char"}, {"说明", "char"}},
                                      {{"木", "10", "100", "A-10", "平方米", ""},
                                       {"木", "20", "150", "A-20", "平方米", ""},
                                       {"木", "30", "220", "A-30", "平方米", ""},
                                       {"石", "10", "300", "B-10", "平方米", ""},
                                       {"石", "20", "320", "B-20", "平方米", ""},
                                       {"石", "30", "360", "B-30", "平方米", ""}});
  DefinitionRow row{code, gc.path(floor), "地面铺装", floor, "singe"};
  return table && DefinitionWriter(quota).save(row, floorDefinition());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_quota_fixture DIR\n";
    return 2;
  }
  std::string code;
  if (!prepare(argv[1], code)) {
    std::cerr << "the quota fixture could not be written\n";
    return 1;
  }
  std::cout << code << "\n";
  return 0;
}
