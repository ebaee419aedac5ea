// budget_bench: fee items of a large budget, each figure against a hand-written
// baseline run in the same process.
//
// The quota table is the 100,000-row table of quota_bench (类别, 等级 equal,
// 面积 by value range, interpolated). The budget holds 5,000 fee items in the
// level-1 class 装饰工程, over 15 leaves, with 20 rate definitions (codes,
// conditions, one workload factor, rates on rates), and 2,000 items in a
// second class 安装工程. Prints p50 and p99 of:
//   - storing one priced item (YsFy::insert, the rate fees recomputed) against
//     one countQuota on the quota table, the two taken in turns;
//   - getLeafList of the class of 2,000 items against one SELECT of its rows;
//   - sum of the 5,000 items by two grouping fields against the GROUP BY.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/QuotaTable.h"
#include "bench/Timing.h"
#include "budget/YsFy.h"
#include "tests/support/BudgetFixture.h"

namespace {

using namespace qw;
using namespace qw::bench;

// The number of classes in the quota table. params draws its class index as random() % kClasses.
constexpr int kClasses = 100;
// The first argument sets it, with a floor of 8, so the quarter-length runs below still take at
// least two measurements.
int kRuns = 100;  // budget_bench RUNS changes it
constexpr int kWarmup = 3;


// world is held by reference, so the BudgetWorld must outlive this value. benchItem is the item
// priced and stored in the store timing.
struct Budget {
  test::BudgetWorld& world;
  std::string benchItem;
  std::vector<std::string> leaves;        // of 装饰工程, 15
  std::vector<std::string> secondLeaves;  // of 安装工程
};

// 15 leaves of 装饰工程 and 5 of 安装工程, 16 more rate items, saved trees.
Budget extendTrees(test::BudgetWorld& world) {
  Budget budget{world, {}, {}, {}};
  budget.benchItem = world.gc.add(world.floorGroup, "基准项");
  // Five leaves come from the fixture and benchItem, five more from the floor group and five from
  // the new ceiling group, which makes 15 in all.
  budget.leaves = {world.tiling, world.levelling, world.inlay, world.wall, budget.benchItem};
  for (int i = 1; i <= 5; ++i) budget.leaves.push_back(world.gc.add(world.floorGroup, "地面项" + std::to_string(i)));
  std::string ceiling = world.gc.add(world.top, "吊顶");
  for (int i = 1; i <= 5; ++i) budget.leaves.push_back(world.gc.add(ceiling, "吊顶项" + std::to_string(i)));
  // The empty parent puts 安装工程 at the top level beside 装饰工程, with its five leaves.
  std::string install = world.gc.add("", "安装工程");
  for (int i = 1; i <= 5; ++i) budget.secondLeaves.push_back(world.gc.add(install, "安装项" + std::to_string(i)));
  return budget;
}

// The four rate items of the fixture plus 16 new ones under world.rates give the 20 rate
// definitions.
TextList rateItems(test::BudgetWorld& world) {
  TextList items = {world.management, world.tax, world.levy, world.otherFee};
  for (int i = 1; i <= 16; ++i) items.push_back(world.gc.add(world.rates, "费率项" + std::to_string(i)));
  return items;
}

bool saveRates(test::BudgetWorld& world, const Budget& budget, const TextList& rates) {
  const std::vector<std::string> conditions = {
      "工程二级等于[地面]并且供应类别不等于[甲供]",
      "材料类别等于[木材]或者工程三级等于[吊顶项1]",
      "(工程二级等于[吊顶]或者工程二级等于[墙面])并且供应类别等于[乙供]",
      "工程一级等于[装饰工程]并且工程二级不等于[费率]",
      "工程三级等于[地面项2]或者工程三级等于[地面项3]或者工程三级等于[铺贴]",
      "供应类别等于[甲供]"};
  // Once a save fails, the && keeps the later saves from running and the function returns false.
  bool ok = true;
  for (std::size_t i = 0; i < rates.size(); ++i) {
    char position[8];
    // Positions are two digits counted from 1: rate 0 gets "01" and rate 19 gets "20".
    std::snprintf(position, sizeof position, "%02zu", i + 1);
    // The rate cycles through nine values: i=0 gives 0.01, i=8 gives 0.09, and i=9 gives 0.01
    // again.
    std::vector<Workload> factor = {{"rate", "费率", "0.0" + std::to_string(1 + i % 9), "", "乘法", ""}};
    // Rates 0 to 7 each cover two leaves, i and i+7. For example rate 7 covers leaves 7 and 14,
    // the last of the 15.
    if (i < 8) {
      ok = ok && world.saveRate(rates[i], budget.leaves[i] + "," + budget.leaves[i + 7], "", factor, position);
    } else if (i < 14) {
      ok = ok && world.saveRate(rates[i], "", conditions[i - 8], factor, position);
    } else if (i == 14) {
      ok = ok && world.saveRate(rates[i], world.floorGroup, "", {{"count-gzl", "面积量", "", "", "乘法", ""}}, position);
    } else {
      // Rates on rates: a group of fees plus the rate fees before this one.
      ok = ok && world.saveRate(rates[i], world.floorGroup + "," + rates[i - 15] + "," + rates[i - 10], "", factor,
                                position);
    }
  }
  return ok;
}

bool storeItems(test::BudgetWorld& world, const Budget& budget) {
  // Both arrays are indexed by i % 3, so supply and material move together: 0 gives " " with no
  // material, 1 gives 甲供 with 木材, and 2 gives 乙供 with 石材.
  const char* supplies[] = {" ", "甲供", "乙供"};
  const char* materials[] = {"", "木材", "石材"};
  TextList rows;
  for (int i = 0; i < 5000; ++i) {
    // Leaves are used round-robin and the run number is i/15+1. Since 4999 = 15·333+4, leaves 0 to
    // 4 get runs 1 to 334 and the others 1 to 333. The value for i=100 is "103.21".
    const std::string& leaf = budget.leaves[static_cast<std::size_t>(i) % budget.leaves.size()];
    rows.push_back(world.itemRow(leaf, i / static_cast<int>(budget.leaves.size()) + 1,
                                 std::to_string(100 + i % 97) + "." + std::to_string(10 + i % 89),
                                 supplies[i % 3], materials[i % 3]));
  }
  // The 2,000 items spread over the five 安装工程 leaves as runs 1 to 400 each, with values 50.5 to
  // 92.5.
  for (int i = 0; i < 2000; ++i) {
    const std::string& leaf = budget.secondLeaves[static_cast<std::size_t>(i) % budget.secondLeaves.size()];
    rows.push_back(world.itemRow(leaf, i / static_cast<int>(budget.secondLeaves.size()) + 1,
                                 std::to_string(50 + i % 43) + ".5"));
  }
  rows.push_back("insert into b_ys_gzlb (ysnf,yslb,ysmc,gcdm,yscs,gzl1,gzl2,ys_gzl) values "
                 "('2026','预算','样板预算','" + world.areaWorkload + "',1,'装饰工程','面积量',3)");
  // All rows, the 7,000 items and the one workload row, go to the budget database in one
  // executeBatch call.
  return world.budget().executeBatch(rows);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) kRuns = std::max(8, std::atoi(argv[1]));
  // The process id in the name keeps parallel runs apart. Any directory left from an earlier run
  // with the same id is removed first.
  std::string dir =
      (std::filesystem::temp_directory_path() / ("quillwork-budget-bench-" + std::to_string(getpid()))).string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  test::BudgetWorld world(dir);
  if (!world.ok()) {
    std::fprintf(stderr, "the budget could not be made\n");
    return 1;
  }
  Budget budget = extendTrees(world);
  TextList rates = rateItems(world);
  std::string code = test::definitionCode("DJ", budget.benchItem);
  auto loadStart = Clock::now();
  // The && chain stops at the first failed step. The measured load time covers the saved tree, the
  // 100,000-row quota table, the definition, the rates and the items.
  bool ready = world.gc.save(world.budget(), "gc") &&
               test::createQuotaTable(world.quota(), code,
                                      {{"类别", "char"}, {"等级", "char"}, {"面积", "num"}, {"单价", "num"},
                                       {"定额编号", "char"}, {"定额单位", "char"}, {"说明", "char"}},
                                      quotaTableRows(kClasses)) &&
               world.saveDefinition(budget.benchItem, quotaTableDefinition({"input-gzl", "房间数", "1", "", "乘法", ""})) &&
               saveRates(world, budget, rates) &&
               storeItems(world, budget);
  if (!ready) {
    std::fprintf(stderr, "the budget could not be filled\n");
    return 1;
  }
  double loadSeconds = std::chrono::duration<double>(Clock::now() - loadStart).count();
  SQLTools& quota = world.quota();
  SQLTools& ysdb = world.budget();
  // The rate fees are computed once before the counts are printed and before any timing, so the
  // first timed store does not carry that initial work.
  YsFy(quota, ysdb).recomputeRateFees("2026", "预算", "样板预算", world.tiling);
  std::printf("quota table: 100000 rows; budget: %s items in 装饰工程 with %zu rate definitions, %s in 安装工程 "
              "(filled in %.1f s)\n",
              ysdb.getValue("select count(*) from b_ys_fyb where gc1='装饰工程' and tree_type!='rate'").c_str(),
              rates.size(), ysdb.getValue("select count(*) from b_ys_fyb where gc1='安装工程'").c_str(), loadSeconds);
  std::fflush(stdout);

  // The fixed seed gives the same sequence of priced parameters on every run.
  std::mt19937 random(11);
  // The round index is ignored. Each call draws four values: a class, a grade, an area from 5 to
  // 1004, and a room count from 1 to 5.
  auto params = [&](int) {
    return FieldMap{{"HD1", "类别"}, {"IN1", className(static_cast<int>(random() % kClasses))},
                    {"HD2", "等级"}, {"IN2", gradeName(static_cast<int>(random() % kGrades))},
                    {"HD3", "面积"}, {"IN3", std::to_string(5 + random() % 1000)},
                    {"HD4", "房间数"}, {"IN4", std::to_string(1 + random() % 5)}};
  };

  XmlWorkFlow engine(quota, ysdb);
  ItemKey line{"2026", "预算", "样板预算", budget.benchItem, ""};
  // The item is priced once, and the form built from its figures is stored again in every timed
  // run.
  PricedItem priced = YsFy(quota, ysdb).priceItem(params(0), line, "装饰工程");
  FieldMap form{{"YSNF", "2026"}, {"YSLB", "预算"}, {"YSMC", "样板预算"}, {"GCDM", budget.benchItem},
                {"GC1", "装饰工程"}, {"GC2", "地面"}, {"GC3", "基准项"}, {"DJ", priced.dj()},
                {"DJDW", priced.quotaUnit}, {"DEBH", priced.quotaNumber}, {"GZLCS", priced.gzlcs},
                {"GCCS", priced.engineeringParams}, {"JSGS", priced.formulaDescription}, {"FY", priced.fy()},
                {"BZ", priced.description}};
  int failures = 0;
  auto [storeTimes, countTimes] = timedInTurns(
      kWarmup, kRuns,
      [&](int i) {
        // Each store gets its own run number, 10000 plus the index, so no two timed inserts use
        // the same YSCS.
        form["YSCS"] = std::to_string(10000 + i);
        if (!YsFy(quota, ysdb).insert(form, {})) ++failures;
      },
      [&](int i) { engine.countQuota(params(i), code, budget.benchItem, "装饰工程", "样板预算", "预算", "2026"); });
  std::printf("rate fees stored: %s; stores refused: %d\n",
              ysdb.getValue("select count(*) from b_ys_fyb where tree_type='rate'").c_str(), failures);
  report("store one priced item (+ rates)", storeTimes, "one countQuota", countTimes, 4);

  FieldMap session = test::BudgetWorld::session();
  session["GC1"] = "安装工程";
  std::size_t listBytes = 0;
  std::vector<double> listTimes = timed(kWarmup, kRuns / 4, [&](int) { listBytes = YsFy(quota, ysdb).getLeafList(session).size(); });
  std::size_t handRows = 0;
  std::vector<double> handListTimes = timed(kWarmup, kRuns / 4, [&](int) {
    // query returns a header row before the data rows, which is why one is subtracted to get the
    // item count.
    handRows = ysdb.query("select yslb,yscs,ys_fy,ysnf,ysmc,gcdm from B_YS_FYB where ysmc='样板预算' and "
                          "gc1='安装工程' and yslb='预算' and ysnf='2026' and tree_type!='sfee'")
                   .size() - 1;
  });
  std::printf("getLeafList: %zu bytes of markup for %zu items\n", listBytes, handRows);
  report("getLeafList (2,000 items)", listTimes, "hand SELECT of the rows", handListTimes, 5);

  // HZTJ and HZTJ2 name the two grouping fields, GC2 and GC3, the same pair the hand GROUP BY
  // below uses.
  FieldMap sumForm{{"LIST", "样板预算"}, {"GC1", "装饰工程"}, {"HZTJ", "GC2"}, {"HZTJ2", "GC3"}};
  std::string sumSql;
  std::vector<double> sumTimes = timed(kWarmup, kRuns / 4, [&](int) { YsFy(quota, ysdb).sum(sumForm, sumSql); });
  std::vector<double> handSumTimes = timed(kWarmup, kRuns / 4, [&](int) {
    ysdb.query("select gc2,gc3,sum(fy),sum(tz_fy),sum(ys_fy),sum(ys_fy2) from B_YS_FYB where gc1='装饰工程' and "
               "ysmc='样板预算' group by gc2,gc3 order by gc2,gc3");
  });
  report("sum by GC2,GC3 (5,000 items)", sumTimes, "hand GROUP BY", handSumTimes, 3);

  std::filesystem::remove_all(dir);
  // The exit status is 1 when any timed store was refused.
  return failures == 0 ? 0 : 1;
}
