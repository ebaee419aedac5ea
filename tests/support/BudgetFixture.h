#pragma once

#include <memory>
#include <string>
#include <vector>

#include "quota/DefinitionWriter.h"
#include "store/SQLTools.h"
#include "store/Schema.h"
#include "store/TextTools.h"
#include "tests/quota/QuotaFixture.h"
#include "tests/support/Databases.h"

// A registered budget with its classification, quota definitions, rate
// definitions and items, for the budget tests and the budget benchmark.
namespace qw::test {

// One level-1 class 装饰工程 with
//   2.地面 > 3.铺贴 (priced by the floor table), 3.找平 (hand-entered),
//            3.拼花 (composite unit price)
//   2.墙面 (hand-entered)
//   2.费率 > 3.管理费, 3.税金, 3.规费, 3.其他费 (甲供) (rate fees)
// a workload tree 1.装饰工程 > 2.面积量 (quantified by a factor table of the
// floor's shape), and the budget 2026 / 预算 / 样板预算 registered with its
// units and categories.
class BudgetWorld {
 public:
  static constexpr const char* kYear = "2026";
  static constexpr const char* kCategory = "预算";
  static constexpr const char* kBudget = "样板预算";
  static constexpr const char* kClass = "装饰工程";

  // Creates both databases in dir (which must exist) and the trees, the
  // register row, the floor table and its definition.
  explicit BudgetWorld(const std::string& dir) {
    std::string error;
    ok_ = openDatabases(dir, quota_, budget_, error);
    if (!ok_) return;
    top = gc.add("", kClass);
    floorGroup = gc.add(top, "地面");
    tiling = gc.add(floorGroup, "铺贴");
    levelling = gc.add(floorGroup, "找平");
    inlay = gc.add(floorGroup, "拼花");
    wall = gc.add(top, "墙面");
    rates = gc.add(top, "费率");
    management = gc.add(rates, "管理费");
    tax = gc.add(rates, "税金");
    levy = gc.add(rates, "规费");
    otherFee = gc.add(rates, "其他费(甲供)");
    workloadTop = zt.add("", kClass);
    areaWorkload = zt.add(workloadTop, "面积量");
    ok_ = gc.save(*budget_, "gc") && zt.save(*budget_, "zt") &&
          budget_->execute("insert into b_djb (ysnf,ysmc,jfdw1,jfdw2,jfdw3,yfdw1,yfdw2,yfdw3,lb1,lb2,lb3,lb4) values "
                           "('2026','样板预算','甲一','甲二','甲三','乙一','乙二','乙三','类一','类二','类三','类四')") &&
          createQuotaTable(*quota_, definitionCode("DJ", tiling), floorColumns(),
                           {{"木", "10", "100", "A-10", "平方米", "1.1", ""},
                            {"木", "20", "150", "A-20", "平方米", "1.1", ""},
                            {"石", "10", "12.3456", "B-10", "米", "1.3", ""}}) &&
          saveFloor({{"input-gzl", "面积", "", "", "乘法", ""}}) &&
          createQuotaTable(*quota_, definitionCode("GZ", areaWorkload), floorColumns(),
                           {{"木", "10", "2", "G-10", "平方米", "1", ""},
                            {"石", "10", "0", "G-00", "平方米", "1", ""},
                            {"砖", "10", "4", "", "平方米", "1", ""}}) &&
          saveAreaWorkload({{"input-gzl", "面积", "", "", "乘法", ""}});
  }

  bool ok() const { return ok_; }
  SQLTools& quota() { return *quota_; }
  SQLTools& budget() { return *budget_; }

  static std::vector<QuotaColumn> floorColumns() {
    return {{"材质", "char"},  {"面积", "num"},     {"单价", "num"}, {"定额编号", "char"},
            {"定额单位", "char"}, {"冬季施工", "num"}, {"说明", "char"}};
  }

  // The tiling definition: 单价 of the row whose 材质 and 面积 equal the
  // entered ones, with the given workloads.
  bool saveFloor(std::vector<Workload> workloads) {
    return saveDefinition(tiling, floorDefinition("地面铺贴", std::move(workloads)));
  }

  // The area workload's definition: the factor (单价) of the factor table
  // row whose 材质 and 面积 equal the entered ones, with the given workloads.
  bool saveAreaWorkload(std::vector<Workload> workloads) {
    Definition d = floorDefinition("面积工作量", std::move(workloads));
    DefinitionRow row{definitionCode("GZ", areaWorkload), zt.path(areaWorkload), d.description, areaWorkload, "singe"};
    return DefinitionWriter(*quota_).save(row, d);
  }

  static Definition floorDefinition(const std::string& description, std::vector<Workload> workloads) {
    Definition d;
    d.description = description;
    d.workloads = std::move(workloads);
    d.inputs = {{"char", "材质", "select-one"}, {"num", "面积", "text"}};
    d.outputs = {{"num", "单价"}};
    d.tableFields = {{"char", "材质", "Yes"}, {"num", "面积", ""},     {"num", "单价", ""}, {"char", "定额编号", ""},
                     {"char", "定额单位", ""}, {"num", "冬季施工", ""}, {"char", "说明", ""}};
    d.query.conditions = {{"", "等于", "材质"}, {"", "等于", "面积"}};
    d.query.results = {{"", "单价", "1"}};
    d.rule.parms = {{"select", "单价", "1"}};
    d.rule.countResult = {"", "单价"};
    d.rule.formulaType = "1";
    d.rule.formulaDescription = "直接取值";
    return d;
  }

  bool saveDefinition(const std::string& item, const Definition& definition, const std::string& menuType = "singe") {
    DefinitionRow row{definitionCode("DJ", item), gc.path(item), definition.description, item, menuType};
    return DefinitionWriter(*quota_).save(row, definition);
  }

  // A rate definition for the rate item: the fees of the listed codes (or of
  // the condition's rows), times or divided by each factor, in position order.
  bool saveRate(const std::string& item, const std::string& codes, const std::string& condition,
                std::vector<Workload> factors, const std::string& position, const std::string& description = "费率") {
    Definition d;
    d.treeType = kTreeRate;
    d.gcdms = codes;
    d.sqlWhere = condition;
    d.workloads = std::move(factors);
    d.description = description;
    return saveDefinition(item, d) &&
           quota_->execute("update b_xml set menu_type=" + sqlQuote(position) + " where filename=" +
                           sqlQuote(definitionCode("DJ", item)));
  }

  // A stored fee item written directly, as a priced item would be stored.
  std::string itemRow(const std::string& code, int revision, const std::string& amount,
                      const std::string& supply = " ", const std::string& material = "") const {
    TextList levels(9, " ");
    std::string names = gc.path(code);
    for (const std::string& piece : split(names.substr(0, names.empty() ? 0 : names.size() - 1), '|'))
      if (piece.size() > 2) levels[static_cast<std::size_t>(piece[0] - '1')] = piece.substr(2);
    std::string sql = "insert into b_ys_fyb (ysnf,yslb,ysmc,gcdm,yscs,gc1,gc2,gc3,gc4,gc5,gc6,gc7,gc8,gc9,gylb," +
                      std::string(material.empty() ? "" : "lb5,") + "fy,ys_fy,tree_type) values ('2026','预算','样板预算'," +
                      sqlQuote(code) + "," + std::to_string(revision);
    for (const std::string& level : levels) sql += "," + sqlQuote(level);
    sql += "," + sqlQuote(supply) + (material.empty() ? "" : "," + sqlQuote(material)) + "," + amount + "," + amount +
           ",'base')";
    return sql;
  }

  // The stored ys_fy of a fee item, "" when there is none.
  std::string storedFee(const std::string& code, int revision = 1) {
    ResultTable rows = budget_->query("select ys_fy from b_ys_fyb where ysmc='样板预算' and gcdm=" + sqlQuote(code) +
                                      " and yscs=" + std::to_string(revision));
    return rows.size() > 1 ? rows[1][0] : "";
  }

  // The stored ys_gzl of a workload item, "" when there is none.
  std::string storedWorkload(const std::string& code, int revision = 1) {
    ResultTable rows = budget_->query("select ys_gzl from b_ys_gzlb where ysmc='样板预算' and gcdm=" + sqlQuote(code) +
                                      " and yscs=" + std::to_string(revision));
    return rows.size() > 1 ? rows[1][0] : "";
  }

  // The session of the fee work area of this budget.
  static FieldMap session() {
    return {{"YSNF", kYear}, {"YSLB", kCategory}, {"LIST", kBudget}, {"YSMC", kBudget}, {"GC1", kClass}};
  }

  TreeBuilder gc;
  TreeBuilder zt;
  std::string top, floorGroup, tiling, levelling, inlay, wall, rates, management, tax, levy, otherFee;
  std::string workloadTop, areaWorkload;

 private:
  bool ok_ = false;
  std::unique_ptr<SQLTools> quota_;
  std::unique_ptr<SQLTools> budget_;
};

}  // namespace qw::test
