// make_quota_fixture DIR [--budget]: prepares the databases of a working
// directory with one priced quota definition, for browser tests of the quota
// and budget pages. Run it before the program starts on DIR (the embedded
// engine locks the files).
//
// The engineering tree gets 1.装饰工程 > 2.地面; the floor definition looks up
// 单价 by 材质 (equal) and 面积 (value range 10, 20, 30), interpolates (formula
// type 2), multiplies by 1.2 in winter (冬季 = 是) and by the workload 房间数,
// and divides by the workload 间距.
// With --budget the class also gets 2.墙面, priced by 材质 alone (木 120, 石 300
// per unit of the workload 面积), 2.其他, an item without a definition (entered
// by hand), and 2.管理费, a rate fee of 10% of the wall fees.
// Prints the definition code of 地面, and with --budget the item code of 墙面
// on a second line.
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

Definition wallDefinition() {
  Definition definition;
  definition.description = "墙面涂装";
  definition.workloads = {{"input-gzl", "面积", "1", "", "乘法", "Yes"}};
  definition.inputs = {{"char", "材质", "select-one"}};
  definition.outputs = {{"num", "单价"}};
  definition.tableFields = {{"char", "材质", "Yes"}, {"num", "单价", ""}, {"char", "定额编号", ""},
                            {"char", "定额单位", ""}, {"char", "说明", ""}};
  definition.query.conditions = {{"", "等于", "材质"}};
  definition.query.results = {{"", "单价", "1"}};
  definition.rule.parms = {{"select", "单价", "1"}};
  definition.rule.countResult = {"", "单价"};
  definition.rule.formulaType = "1";
  definition.rule.formulaDescription = "返回查询值";
  return definition;
}

// 管理费: the wall fees of the class times the rate 0.1.
Definition managementFee(const std::string& wallItem) {
  Definition definition;
  definition.treeType = kTreeRate;
  definition.gcdms = wallItem;
  definition.workloads = {{"rate", "费率", "0.1", "", "乘法", ""}};
  definition.description = "管理费";
  return definition;
}

bool addBudgetItems(SQLTools& quota, test::TreeBuilder& gc, const std::string& decoration, std::string& wall) {
  wall = gc.add(decoration, "墙面");
  std::string code = test::definitionCode("DJ", wall);
  bool table = test::createQuotaTable(
      quota, code, {{"材质", "char"}, {"单价", "num"}, {"定额编号", "char"}, {"定额单位", "char"}, {"说明", "char"}},
      {{"木", "120", "Q-1", "平方米", ""}, {"石", "300", "Q-2", "平方米", ""}});
  DefinitionRow wallRow{code, gc.path(wall), "墙面涂装", wall, "singe"};
  if (!table || !DefinitionWriter(quota).save(wallRow, wallDefinition())) return false;
  gc.add(decoration, "其他");
  std::string rate = gc.add(decoration, "管理费");
  DefinitionRow rateRow{test::definitionCode("DJ", rate), gc.path(rate), "管理费", rate, ""};
  return DefinitionWriter(quota).save(rateRow, managementFee(wall));
}

bool prepare(const std::string& dir, bool budgetItems, std::string& code, std::string& wall) {
  std::string error;
  if (!ensureDatabase(dir, kQuotaFile, DatabaseKind::Quota, error) ||
      !ensureDatabase(dir, kBudgetFile, DatabaseKind::Budget, error)) {
    std::cerr << error << "\n";
    return false;
  }
  SQLTools quota(dir, kQuotaFile);
  SQLTools budget(dir, kBudgetFile);
  test::TreeBuilder gc;
  std::string decoration = gc.add("", "装饰工程");
  std::string floor = gc.add(decoration, "地面");
  if (budgetItems && !addBudgetItems(quota, gc, decoration, wall)) return false;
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
  bool budgetItems = argc == 3 && std::string(argv[2]) == "--budget";
  if (argc != 2 && !budgetItems) {
    std::cerr << "usage: make_quota_fixture DIR [--budget]\n";
    return 2;
  }
  std::string code, wall;
  if (!prepare(argv[1], budgetItems, code, wall)) {
    std::cerr << "the quota fixture could not be written\n";
    return 1;
  }
  std::cout << code << "\n";
  if (budgetItems) std::cout << wall << "\n";
  return 0;
}
