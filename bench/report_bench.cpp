// report_bench: the two reports of a large budget, each against a hand-written
// baseline run in the same process.
//
// The budget holds 5,000 fee items in the level-1 class 装饰工程 under a
// four-level classification of 301 items (6 second-level, 42 third-level and
// 252 fourth-level items), with supply categories and the sixth and eighth
// levels (fee categories) spread over the items. Prints p50 and p99 of:
//   - rpA (sums, rows, 1.htm and 1.xlsx written) against one GROUP BY
//     producing the same sums;
//   - rp2 (sums, 2.htm and 2.xlsx written) against one statement of its sums.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/Timing.h"
#include "reports/ReportRender.h"
#include "reports/ReportYS.h"
#include "tests/support/BudgetFixture.h"

using namespace qw;

namespace {

using qw::bench::report;
using qw::bench::timed;
constexpr int kWarmup = 2;
constexpr int kRuns = 15;
constexpr int kItems = 5000;

// 6 x 7 x 6 items below the top, and the fourth-level items as leaves.
std::vector<std::string> buildTree(test::BudgetWorld& world) {
  std::vector<std::string> leaves;
  std::string top = world.gc.add("", "报表工程");
  for (int a = 1; a <= 6; ++a) {
    std::string second = world.gc.add(top, "分部" + std::to_string(a));
    for (int b = 1; b <= 7; ++b) {
      std::string third = world.gc.add(second, "分项" + std::to_string(a) + "-" + std::to_string(b));
      for (int c = 1; c <= 6; ++c)
        leaves.push_back(world.gc.add(third, "子目" + std::to_string(a) + "-" + std::to_string(b) + "-" +
                                                 std::to_string(c)));
    }
  }
  return leaves;
}

bool storeItems(test::BudgetWorld& world, const std::vector<std::string>& leaves) {
  const char* supplies[] = {" ", "甲供", "乙供"};
  const char* sixth[] = {"夜间施工增加费", "运土费", "临时设施费", " "};
  const char* eighth[] = {"人工费", "材料", "机械", "仪表", " "};
  TextList rows;
  for (int i = 0; i < kItems; ++i) {
    const std::string& leaf = leaves[static_cast<std::size_t>(i) % leaves.size()];
    int revision = i / static_cast<int>(leaves.size()) + 1;
    std::string row = world.itemRow(leaf, revision, std::to_string(100 + i % 97) + "." + std::to_string(10 + i % 89),
                                    supplies[i % 3]);
    rows.push_back(row);
    rows.push_back("update b_ys_fyb set ys_fy2=ys_fy*1.1,gzlcs='面积=" + std::to_string(5 + i % 40) +
                   ".50,高度=3',gc6='" + sixth[i % 4] + "',gc8='" + eighth[i % 5] +
                   "' where gcdm=" + sqlQuote(leaf) + " and yscs=" + std::to_string(revision));
  }
  return world.budget().executeBatch(rows);
}

}  // namespace

int main() {
  std::string dir = (std::filesystem::temp_directory_path() / "quillwork-report-bench").string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  test::BudgetWorld world(dir);
  if (!world.ok()) {
    std::fprintf(stderr, "the budget could not be made\n");
    return 1;
  }
  std::vector<std::string> leaves = buildTree(world);
  if (!world.gc.save(world.budget(), "gc") || !storeItems(world, leaves)) {
    std::fprintf(stderr, "the budget could not be filled\n");
    return 1;
  }
  SQLTools& budget = world.budget();
  FieldMap form{{"YSNF", "2026"}, {"LIST", "样板预算"}, {"YSLB", "预算"},
                {"GC1", "报表工程"}, {"FYMC", "ys_fy"}, {"GYLB", ""}};
  std::string where = " where ysnf='2026' and ysmc='样板预算' and gc1='报表工程' and yslb='预算'";

  std::size_t rows = 0;
  auto rpA = timed(kWarmup, kRuns, [&](int) {
    ReportOutcome outcome = ReportYS(budget).rpA(form, dir);
    if (outcome.status != ReportStatus::Done) std::fprintf(stderr, "rpA failed\n");
  });
  rows = ReportYS(budget).summary(ReportRequest::fromForm(form)).rows.size();
  auto groupBy = timed(kWarmup, kRuns, [&](int) {
    budget.query("select gc2,gc3,gc4,sum(ys_fy),min(gzlcs) from b_ys_fyb" + where + " group by gc2,gc3,gc4");
  });

  std::string sums;
  for (const CategoryLine& line : categoryLines())
    if (line.kind == CategoryKind::Sum)
      sums += std::string(sums.empty() ? "" : ",") + "sum(case when " + line.condition + " then ys_fy end)";
  auto rp2 = timed(kWarmup, kRuns, [&](int) {
    ReportOutcome outcome = ReportYS(budget).rp2(form, dir);
    if (outcome.status != ReportStatus::Done) std::fprintf(stderr, "rp2 failed\n");
  });
  auto handSums = timed(kWarmup, kRuns, [&](int) {
    budget.query("select " + sums + " from b_ys_fyb" + where);
    budget.getValue("select first 1 yfdw3 from b_ys_fyb" + where);
  });

  std::printf("report_bench: %d fee items, %zu leaves, %zu summary rows\n", kItems, leaves.size(), rows);
  report("rpA (1.htm and 1.xlsx written)", rpA, "one GROUP BY of the same sums", groupBy, 10);
  report("rp2 (2.htm and 2.xlsx written)", rp2, "hand-written sums", handSums, 10);
  std::filesystem::remove_all(dir);
  return 0;
}
