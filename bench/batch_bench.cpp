// batch_bench: batch entry of a large budget, each figure against a
// hand-written baseline run in the same process.
//
// The quota table has 10,000 rows (类别, 等级 equal, 面积 by value range); its
// definition is entered in the multi-row grid (menu type multi). The budget
// holds 5,000 fee items in the class 装饰工程 with four rate definitions, and
// 2,000 items over 100 leaves in a second class 安装工程. Prints p50 and p99 of:
//   - insertPL of a grid with 100 filled rows (one transaction, the rate fees
//     recomputed once) against 100 × one countQuota on the quota table;
//   - getAutoList of the class of 2,000 items against one SELECT of the booked
//     amounts of its codes.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/QuotaTable.h"
#include "bench/Timing.h"
#include "batch/AutoCount.h"
#include "tests/support/BudgetFixture.h"

namespace {

using namespace qw;
using namespace qw::bench;

constexpr int kClasses = 10;
constexpr int kBatchRows = 100;
constexpr int kRuns = 5;
constexpr int kWarmup = 2;


// The posted grid: 100 rows of the quota table with a room count each.
FieldMap batchForm(std::mt19937& random) {
  FieldMap form{{"F0", "类别"}, {"F1", "等级"}, {"F2", "面积"}, {"F3", "单价"},
                {"F4", "房间数"}, {"GzlCol", "4"}, {"ColNum", "4"}};
  for (int r = 1; r <= kBatchRows; ++r) {
    int c = static_cast<int>(random() % kClasses), g = static_cast<int>(random() % kGrades);
    int a = 1 + static_cast<int>(random() % kAreas);
    std::string row = "A" + std::to_string(r) + "B";
    form[row + "0"] = className(c);
    form[row + "1"] = gradeName(g);
    form[row + "2"] = areaOf(a);
    form[row + "3_DJ"] = priceOf(c, g, a);
    form[row + "4_GZL"] = std::to_string(1 + random() % 5);
  }
  return form;
}

}  // namespace

int main() {
  std::string dir = (std::filesystem::temp_directory_path() / "quillwork-batch-bench").string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  test::BudgetWorld world(dir);
  if (!world.ok()) {
    std::fprintf(stderr, "the budget could not be made\n");
    return 1;
  }
  std::string benchItem = world.gc.add(world.floorGroup, "基准项");
  std::vector<std::string> leaves = {world.tiling, world.levelling, world.inlay, world.wall, benchItem};
  std::string install = world.gc.add("", "安装工程");
  std::vector<std::string> installLeaves;
  for (int i = 1; i <= 100; ++i) installLeaves.push_back(world.gc.add(install, "安装项" + std::to_string(i)));
  TextList rows;
  for (int i = 0; i < 5000; ++i)
    rows.push_back(world.itemRow(leaves[static_cast<std::size_t>(i) % leaves.size()], i / 5 + 1,
                                 std::to_string(100 + i % 97) + ".25", i % 2 ? "甲供" : " "));
  for (int i = 0; i < 2000; ++i)
    rows.push_back(world.itemRow(installLeaves[static_cast<std::size_t>(i) % installLeaves.size()], i / 100 + 1,
                                 std::to_string(50 + i % 43) + ".5"));
  std::string code = test::definitionCode("DJ", benchItem);
  std::vector<Workload> rate = {{"rate", "费率", "0.05", "", "乘法", ""}};
  bool ready = world.gc.save(world.budget(), "gc") &&
               test::createQuotaTable(world.quota(), code,
                                      {{"类别", "char"}, {"等级", "char"}, {"面积", "num"}, {"单价", "num"},
                                       {"定额编号", "char"}, {"定额单位", "char"}, {"说明", "char"}},
                                      quotaTableRows(kClasses)) &&
               world.saveDefinition(benchItem, quotaTableDefinition({"input-gzl", "房间数", "1", "", "乘法", ""}), "multi") &&
               world.saveRate(world.management, world.floorGroup, "", rate, "1") &&
               world.saveRate(world.tax, world.wall + "," + benchItem, "", rate, "2") &&
               world.saveRate(world.levy, "", "工程二级等于[地面]并且供应类别不等于[甲供]", rate, "3") &&
               world.saveRate(world.otherFee, world.floorGroup + "," + world.management, "", rate, "4") &&
               world.budget().executeBatch(rows);
  if (!ready) {
    std::fprintf(stderr, "the budget could not be filled\n");
    return 1;
  }
  SQLTools& quota = world.quota();
  SQLTools& ysdb = world.budget();

  std::mt19937 random(13);
  XmlWorkFlow engine(quota, ysdb);
  std::vector<double> countTimes = timed(kWarmup, kRuns, [&](int) {
    for (int k = 0; k < kBatchRows; ++k) {
      FieldMap params{{"HD1", "类别"}, {"IN1", className(static_cast<int>(random() % kClasses))},
                      {"HD2", "等级"}, {"IN2", gradeName(static_cast<int>(random() % kGrades))},
                      {"HD3", "面积"}, {"IN3", std::to_string(5 + random() % 1000)},
                      {"HD4", "房间数"}, {"IN4", std::to_string(1 + random() % 5)}};
      engine.countQuota(params, code, benchItem, "装饰工程", "样板预算", "预算", "2026");
    }
  });

  int failures = 0;
  std::string message;
  std::vector<double> batchTimes = timed(kWarmup, kRuns, [&](int) {
    FieldMap form = batchForm(random);
    if (!AutoCount(quota, ysdb).insertPL("ys", benchItem, "预算", "样板预算", "2026", form, message)) ++failures;
  });

  FieldMap session = test::BudgetWorld::session();
  session["GC1"] = "安装工程";
  std::size_t listBytes = 0;
  std::vector<double> listTimes =
      timed(kWarmup, kRuns * 2, [&](int) { listBytes = AutoCount(quota, ysdb).getAutoList(session).size(); });
  std::size_t handRows = 0;
  std::vector<double> handTimes = timed(kWarmup, kRuns * 2, [&](int) {
    handRows = ysdb.query("select gcdm,sum(ys_fy) from B_YS_FYB where ysmc='样板预算' and ysnf='2026' and "
                          "yslb='预算' and gc1='安装工程' group by gcdm")
                   .size() - 1;
  });

  std::printf("quota table: %d rows; budget: %s items in 装饰工程 with 4 rate definitions, %s in 安装工程\n",
              kClasses * kGrades * kAreas,
              ysdb.getValue("select count(*) from b_ys_fyb where gc1='装饰工程' and tree_type!='rate'").c_str(),
              ysdb.getValue("select count(*) from b_ys_fyb where gc1='安装工程'").c_str());
  std::printf("batches refused: %d (last message: %s); rows stored by the batches: %s\n", failures, message.c_str(),
              ysdb.getValue("select count(*) from b_ys_fyb where gcdm=" + sqlQuote(benchItem)).c_str());
  report("insertPL of 100 rows (+ rates)", batchTimes, "100 x one countQuota", countTimes, 1.2);
  std::printf("getAutoList: %zu bytes of markup, %zu booked codes\n", listBytes, handRows);
  report("getAutoList (2,000 items)", listTimes, "hand SELECT of the booked amounts", handTimes, 5);
  std::filesystem::remove_all(dir);
  return failures == 0 ? 0 : 1;
}
