#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "quota/DefinitionWriter.h"
#include "quota/XmlWorkFlow.h"
#include "store/SQLTools.h"
#include "store/Schema.h"
#include "tests/quota/QuotaFixture.h"
#include "tests/support/Databases.h"
#include "tests/support/TestDir.h"

namespace qw::test {

// Both databases of a fresh working directory with a small engineering tree:
// 1.装饰工程 with the leaves 2.地面, 2.墙面, 2.瓷砖 and 2.套餐; and a workload
// tree 1.工作量 with the leaf 2.面积量.
//
// The floor table (地面) holds for 材质 "木" and "石" the 面积 10, 20, 30 with
// 单价 100, 150, 220 (木) and 10, 20, 30 (石), a quota number, a unit and a
// winter surcharge.
class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(openDatabases(dir_.path(), quota_, budget_, error)) << error;
    top_ = gc_.add("", "装饰工程");
    floor_ = gc_.add(top_, "地面");
    wall_ = gc_.add(top_, "墙面");
    tile_ = gc_.add(top_, "瓷砖");
    package_ = gc_.add(top_, "套餐");
    ASSERT_TRUE(gc_.save(*budget_, "gc"));
    area_ = zt_.add(zt_.add("", "工作量"), "面积量");
    ASSERT_TRUE(zt_.save(*budget_, "zt"));
    ASSERT_TRUE(createQuotaTable(*quota_, floorCode(), floorColumns(),
                                 {{"木", "10", "100", "A-10", "平方米", "1.1", ""},
                                  {"木", "20", "150", "A-20", "平方米", "1.1", ""},
                                  {"木", "30", "220", "A-30", "平方米", "1.1", ""},
                                  {"石", "10", "10", "B-10", "米", "1.3", ""},
                                  {"石", "20", "20", "B-20", "米", "1.3", ""},
                                  {"石", "30", "30", "B-30", "米", "1.3", "x"}}));
  }

  static std::vector<QuotaColumn> floorColumns() {
    return {{"材质", "char"},  {"面积", "num"},     {"单价", "num"}, {"定额编号", "char"},
            {"定额单位", "char"}, {"冬季施工", "num"}, {"说明", "char"}};
  }
  static std::vector<TableField> floorFields() {
    return {{"char", "材质", "Yes"}, {"num", "面积", ""},     {"num", "单价", ""}, {"char", "定额编号", ""},
            {"char", "定额单位", ""}, {"num", "冬季施工", ""}, {"char", "说明", ""}};
  }

  // A base definition over the floor table: 材质 equal, 面积 by comparison,
  // the given results, parameters and formula type.
  Definition floorDefinition(const std::string& areaComparison, std::vector<QueryResultField> results,
                             std::vector<FormulaParm> parms, const std::string& formulaType) {
    Definition definition;
    definition.description = "地面铺装";
    definition.inputs = {{"char", "材质", "select-one"}, {"num", "面积", "text"}};
    definition.outputs = {{"num", "单价"}};
    definition.tableFields = floorFields();
    definition.query.conditions = {{"", "等于", "材质"}, {"", areaComparison, "面积"}};
    definition.query.results = std::move(results);
    definition.rule.parms = std::move(parms);
    definition.rule.countResult = {"", "单价"};
    definition.rule.formulaType = formulaType;
    definition.rule.formulaDescription = "类型" + formulaType;
    return definition;
  }

  bool save(const std::string& prefix, const std::string& itemCode, const Definition& definition,
            const TreeBuilder& tree) {
    DefinitionRow row{definitionCode(prefix, itemCode), tree.path(itemCode), definition.description, itemCode,
                      "singe"};
    return DefinitionWriter(*quota_).save(row, definition);
  }
  bool saveFee(const std::string& itemCode, const Definition& definition) {
    return save("DJ", itemCode, definition, gc_);
  }

  std::string floorCode() const { return definitionCode("DJ", floor_); }

  SQLTools& quota() { return *quota_; }
  SQLTools& budget() { return *budget_; }
  const std::string& dir() const { return dir_.path(); }

  TestDir dir_;
  std::unique_ptr<SQLTools> quota_;
  std::unique_ptr<SQLTools> budget_;
  TreeBuilder gc_;
  TreeBuilder zt_;
  std::string top_, floor_, wall_, tile_, package_, area_;
};

inline FieldMap inputsOf(std::initializer_list<std::pair<const std::string, std::string>> values) {
  return FieldMap(values);
}

}  // namespace qw::test
