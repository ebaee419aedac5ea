// copy_bench [RUNS]: budget copy and parameter repricing, each against a
// hand-written baseline run in the same process.
// copy_bench prepare DIR | copy DIR NAME | sql DIR NAME: the steps of
// copy_bench.sh, which runs the copy as a whole process against isql-fb.
//
// The shared budget fixture (BudgetWorld) gets 2,000 priced fee items in the
// class 装饰工程 with their ledger and parameter rows and two rate fees.
//   - YsCopy::DataCopy of the class into a new budget (register row, the four
//     tables, the rate fees, one transaction) against the hand-written
//     INSERT … SELECT of the same rows of the four tables in one transaction;
//   - repricing the 500 runs that use 面积=10 (every other run 20) after the
//     value changes, against 500 × one countQuota of the same item, the two
//     taken in turns.
// Prints p50 and p99 of each and the ratio of the p50s.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/Timing.h"
#include "budget/YsCopy.h"
#include "tests/support/BudgetFixture.h"

namespace {

using namespace qw;
using qw::bench::report;
using qw::bench::timed;
using qw::bench::timedInTurns;

constexpr int kClassItems = 2000;
constexpr int kRepriced = 500;
int kRuns = 8;  // copy_bench RUNS changes it
constexpr int kWarmup = 1;

// One priced tiling run as the quick entry stores it, with its ledger row
// and parameter history rows.
TextList pricedRun(test::BudgetWorld& world, int revision, const std::string& material, const std::string& area) {
  std::string code = sqlQuote(world.tiling);
  std::string yscs = std::to_string(revision);
  std::string key = "'2026','预算','样板预算'";
  return {
      "insert into b_ys_fyb (ysnf,yslb,ysmc,gcdm,yscs,gc1,gc2,gc3,gylb,dj,djdw,debh,fy,ys_fy,gccs,gzlcs,jsgs,"
      "jfdw1,jfdw2,jfdw3,yfdw1,yfdw2,yfdw3,lb1,lb2,lb3,lb4,tree_type) values (" +
          key + "," + code + "," + yscs + ",'装饰工程','地面','铺贴',' ',100,'平方米','A-10',1000,1000," +
          sqlQuote("材质=" + material + ",面积=" + area) + "," + sqlQuote("面积=" + area + ".0000") + ",'直接取值','甲一','甲二','甲三','乙一','乙二','乙三','类一','类二','类三','类四','singe')",
      "insert into b_gzl (ysnf,yslb,ysmc,yscs,gc1,gcdm,delb,gzl_mc,gzl) values (" + key + "," + yscs +
          ",'装饰工程'," + code + ",'定额费用','面积',10)",
      "insert into b_ys_pb (ysnf,yslb,ysmc,gc1,p_mc,pv) values (" + key + ",'装饰工程','材质'," + sqlQuote(material) +
          ")"};
}

// 2,000 runs of the tiling item: every fourth (500) is 木 of 面积 10, the
// rest 石 of 面积 11.
bool fillClass(test::BudgetWorld& world) {
  TextList statements;
  for (int i = 1; i <= kClassItems; ++i) {
    TextList run = i % 4 == 0 ? pricedRun(world, i, "木", "10") : pricedRun(world, i, "石", "11");
    statements.insert(statements.end(), run.begin(), run.end());
  }
  return world.budget().executeBatch(statements) &&
         world.saveRate(world.management, world.floorGroup, "", {{"rate", "费率", "0.1", "", "乘法", ""}}, "1") &&
         world.saveRate(world.tax, world.top, "", {{"rate", "费率", "0.03", "", "乘法", ""}}, "2");
}

// The hand-written copy: the class's rows of the four tables into another
// budget, every column named, in one transaction.
TextList handCopy(SQLTools& budget, const std::string& target) {
  struct Part {
    const char* table;
    const char* classColumn;
  } parts[] = {{"b_ys_fyb", "gc1"}, {"b_ys_gzlb", "gzl1"}, {"b_gzl", "gc1"}, {"b_ys_pb", "gc1"}};
  TextList statements;
  for (const Part& part : parts) {
    ResultTable header = budget.query("select * from " + std::string(part.table) + " where 1=0");
    std::string columns, values;
    for (const std::string& column : header[0]) {
      std::string upper = toUpper(column);
      columns += (columns.empty() ? "" : ",") + upper;
      values += (values.empty() ? "" : ",") +
                (upper == "YSNF" ? "'2027'" : upper == "YSLB" ? "'结算'" : upper == "YSMC" ? sqlQuote(target) : upper);
    }
    statements.push_back("insert into " + std::string(part.table) + " (" + columns + ") select " + values + " from " +
                         part.table + " where ysnf='2026' and yslb='预算' and ysmc='样板预算' and " +
                         part.classColumn + "='装饰工程'");
  }
  return statements;
}

FieldMap copyForm(const std::string& target) {
  return {{"YSNF", "2026"},  {"LIST", "样板预算"}, {"YSLB", "预算"}, {"GC1", "装饰工程"},
          {"YSNF2", "2027"}, {"YSMC2", target},     {"YSLB2", "结算"}};
}

// The steps of copy_bench.sh on the databases of dir: make the budget, copy
// its class once, or print the hand-written copy for isql-fb.
int step(const std::string& what, const std::string& dir, const std::string& target) {
  if (what == "prepare") {
    test::BudgetWorld world(dir);
    bool ready = world.ok() && fillClass(world);
    if (ready) YsFy(world.quota(), world.budget()).recomputeClass("2026", "预算", "样板预算", "装饰工程");
    return ready ? 0 : 1;
  }
  SQLTools quota(dir, kQuotaFile);
  SQLTools budget(dir, kBudgetFile);
  if (what == "copy") return YsCopy(quota, budget).DataCopy(copyForm(target)) == CopyStatus::Copied ? 0 : 1;
  for (const std::string& statement : handCopy(budget, target)) std::printf("%s;\n", statement.c_str());
  std::printf("commit;\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) return step(argv[1], argv[2], argc > 3 ? argv[3] : "");
  if (argc > 1) kRuns = std::max(3, std::atoi(argv[1]));
  std::string dir =
      (std::filesystem::temp_directory_path() / ("quillwork-copy-bench-" + std::to_string(getpid()))).string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  test::BudgetWorld world(dir);
  if (!world.ok() || !fillClass(world)) {
    std::fprintf(stderr, "the budget could not be made\n");
    return 1;
  }
  SQLTools& quota = world.quota();
  SQLTools& budget = world.budget();
  YsFy(quota, budget).recomputeClass("2026", "预算", "样板预算", "装饰工程");
  std::printf("class 装饰工程: %s fee items, %s ledger rows, %s parameter rows; %d runs each\n",
              budget.getValue("select count(*) from b_ys_fyb").c_str(), budget.getValue("select count(*) from b_gzl").c_str(),
              budget.getValue("select count(*) from b_ys_pb").c_str(), kRuns);

  std::vector<double> copies = timed(kWarmup, kRuns, [&](int i) {
    if (YsCopy(quota, budget).DataCopy(copyForm("拷贝" + std::to_string(i))) != CopyStatus::Copied)
      std::fprintf(stderr, "copy %d failed\n", i);
  });
  std::vector<double> handCopies = timed(kWarmup, kRuns, [&](int i) {
    if (!budget.executeBatch(handCopy(budget, "手写" + std::to_string(i)))) std::fprintf(stderr, "hand copy failed\n");
  });
  std::printf("rows of one copy: %s (program), %s (hand-written)\n",
              budget.getValue("select count(*) from b_ys_fyb where ysmc='拷贝0'").c_str(),
              budget.getValue("select count(*) from b_ys_fyb where ysmc='手写0'").c_str());
  report("DataCopy of a 2,000-item class", copies, "hand-written INSERT ... SELECT", handCopies, 2.0);

  FieldMap session{{"YSNF", "2026"}, {"LIST", "样板预算"}, {"YSLB", "预算"}, {"GC1", "装饰工程"}, {"gcdms", world.tiling}};
  XmlWorkFlow engine(quota, budget);
  std::string code = test::definitionCode("DJ", world.tiling);
  auto [reprices, counts] = timedInTurns(
      kWarmup, kRuns,
      [&](int i) {
        // The 500 runs of 面积 10 go to 20 and back, one way each run.
        std::string from = i % 2 == 0 ? "10" : "20";
        std::string to = i % 2 == 0 ? "20" : "10";
        RepriceOutcome outcome = YsCopy(quota, budget).reprice({{"HD", "面积"}, {"OLD", from}, {"IN", to}}, session);
        if (outcome.status != RepriceStatus::Repriced) std::fprintf(stderr, "repricing %d not stored\n", i);
        if (outcome.runs.size() != kRepriced) std::fprintf(stderr, "repriced %zu runs\n", outcome.runs.size());
      },
      [&](int) {
        for (int n = 0; n < kRepriced; ++n)
          engine.countQuota({{"HD1", "材质"}, {"IN1", "木"}, {"HD2", "面积"}, {"IN2", "10"}}, code, world.tiling,
                            "装饰工程", "样板预算", "预算", "2026");
      });
  report("repricing 500 runs after a change", reprices, "500 x one countQuota", counts, 1.2);
  std::filesystem::remove_all(dir);
  return 0;
}
