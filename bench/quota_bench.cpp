// quota_bench: one budget-line evaluation (countQuota) against a quota table of
// 100,000 rows, looked up by two equal conditions and one value range, priced
// by interpolation. Prints p50 and p99 per evaluation, the statements one
// evaluation runs, and the same figures for the lookup written by hand as one
// SELECT, in the same run.
//
// The table is made as the workbook import makes it: its primary key over all
// columns but the last four (here 类别, 等级, 面积) is the only index.
//
// quota_bench --async-writes turns the engine's forced (synchronous) writes off
// for both files with gfix before the run, to show what the commits of the
// database object's one-transaction-per-operation cost on this disk.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/QuotaTable.h"
#include "quota/DefinitionWriter.h"
#include "quota/XmlWorkFlow.h"
#include "store/Schema.h"
#include "tests/quota/QuotaFixture.h"

namespace {

using namespace qw;
using namespace qw::bench;
using Clock = std::chrono::steady_clock;

constexpr int kClasses = 100;
constexpr int kWarmup = 50;
constexpr int kRuns = 2000;


struct Lookup {
  std::string klass, grade, area;
};

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  std::size_t at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[at];
}

// Every operation of the database object runs in a transaction of its own, so
// the transactions a database started count the statements run on it.
long nextTransaction(SQLTools& db) {
  return std::stol(db.getValue("select MON$NEXT_TRANSACTION from MON$DATABASE"));
}

template <typename Work>
std::vector<double> timed(const std::vector<Lookup>& lookups, Work work) {
  std::vector<double> millis;
  for (int i = 0; i < kWarmup + kRuns; ++i) {
    const Lookup& lookup = lookups[static_cast<std::size_t>(i) % lookups.size()];
    auto start = Clock::now();
    work(lookup);
    double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (i >= kWarmup) millis.push_back(elapsed);
  }
  return millis;
}

}  // namespace

int main(int argc, char** argv) {
  bool asyncWrites = argc > 1 && std::string(argv[1]) == "--async-writes";
  std::string dir = (std::filesystem::temp_directory_path() / "quillwork-quota-bench").string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string error;
  if (!ensureDatabase(dir, kQuotaFile, DatabaseKind::Quota, error) ||
      !ensureDatabase(dir, kBudgetFile, DatabaseKind::Budget, error)) {
    std::fprintf(stderr, "databases: %s\n", error.c_str());
    return 1;
  }
  if (asyncWrites) {
    for (const char* file : {kQuotaFile, kBudgetFile}) {
      std::string command = "gfix -user SYSDBA -write async '" + dir + "/" + file + "'";
      if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "%s failed\n", command.c_str());
        return 1;
      }
    }
  }
  SQLTools quota(dir, kQuotaFile);
  SQLTools budget(dir, kBudgetFile);

  test::TreeBuilder gc;
  std::string item = gc.add(gc.add("", "基准工程"), "基准项");
  gc.save(budget, "gc");
  std::string code = test::definitionCode("DJ", item);
  std::vector<test::QuotaColumn> columns = {{"类别", "char"}, {"等级", "char"}, {"面积", "num"},     {"单价", "num"},
                                            {"定额编号", "char"}, {"定额单位", "char"}, {"说明", "char"}};
  auto loadStart = Clock::now();
  if (!test::createQuotaTable(quota, code, columns, quotaTableRows(kClasses))) {
    std::fprintf(stderr, "the quota table could not be made\n");
    return 1;
  }
  double loadSeconds = std::chrono::duration<double>(Clock::now() - loadStart).count();
  DefinitionWriter(quota).save({code, gc.path(item), "基准", item, "singe"},
                               quotaTableDefinition({"input-gzl", "面积", "", "", "乘法", ""}));

  std::mt19937 random(7);
  std::vector<Lookup> lookups;
  for (int i = 0; i < 500; ++i)
    lookups.push_back({className(static_cast<int>(random() % kClasses)), gradeName(static_cast<int>(random() % kGrades)),
                       std::to_string(5 + static_cast<int>(random() % 1000))});

  XmlWorkFlow engine(quota, budget);
  auto evaluateLine = [&](const Lookup& lookup) {
    FieldMap form{{"HD1", "类别"}, {"IN1", lookup.klass}, {"HD2", "等级"}, {"IN2", lookup.grade},
                  {"HD3", "面积"}, {"IN3", lookup.area}};
    return engine.countQuota(form, code, item, "1.基准工程", "基准预算", "预算", "2026");
  };

  const Lookup& sample = lookups.front();
  long quotaBefore = nextTransaction(quota), budgetBefore = nextTransaction(budget);
  std::string result = evaluateLine(sample);
  long quotaStatements = nextTransaction(quota) - quotaBefore - 1;
  long budgetStatements = nextTransaction(budget) - budgetBefore - 1;
  quotaBefore = nextTransaction(quota);
  budgetBefore = nextTransaction(budget);
  evaluateLine(sample);
  long quotaRepeat = nextTransaction(quota) - quotaBefore - 1;
  long budgetRepeat = nextTransaction(budget) - budgetBefore - 1;

  std::vector<double> engineTimes = timed(lookups, evaluateLine);
  std::vector<double> evaluateTimes = timed(lookups, [&](const Lookup& lookup) {
    return engine.evaluate(code, {{"类别", lookup.klass}, {"等级", lookup.grade}, {"面积", lookup.area}});
  });

  // Every bean call builds its engine, which reads the two item trees.
  std::vector<double> constructionTimes = timed(lookups, [&](const Lookup&) { return XmlWorkFlow(quota, budget).message(); });

  std::string area = test::importColumn("面积"), price = test::importColumn("单价");
  std::string klass = test::importColumn("类别"), grade = test::importColumn("等级");
  std::vector<double> handTimes = timed(lookups, [&](const Lookup& lookup) {
    std::string match = klass + "='" + sqlEscape(lookup.klass) + "' and " + grade + "='" + sqlEscape(lookup.grade) + "'";
    return quota.getValue("select " + price + " from " + code + " where " + match + " and " + area +
                          "=coalesce((select max(" + area + ") from " + code + " where " + match + " and " + area +
                          "<=" + lookup.area + "),(select min(" + area + ") from " + code + " where " + match + "))");
  });

  double engineP50 = percentile(engineTimes, 0.50), engineP99 = percentile(engineTimes, 0.99);
  double handP50 = percentile(handTimes, 0.50), handP99 = percentile(handTimes, 0.99);
  std::printf("forced writes: %s\n", asyncWrites ? "off (gfix -write async)" : "on (as the databases are created)");
  std::printf("quota table: %d rows, loaded in %.1f s\n", kClasses * kGrades * kAreas, loadSeconds);
  std::printf("sample: %s %s 面积 %s -> %s (%s)\n", sample.klass.c_str(), sample.grade.c_str(), sample.area.c_str(),
              result.c_str(), engine.message().c_str());
  std::printf("database operations per evaluation (each its own transaction, a batch counts once): "
              "%ld on DE.FDB + %ld on YS.FDB (first time for the line), %ld + %ld (same values again)\n",
              quotaStatements, budgetStatements, quotaRepeat, budgetRepeat);
  std::printf("countQuota      p50 %.3f ms  p99 %.3f ms  (%d runs; goal p50 < 3 ms: %s)\n", engineP50, engineP99,
              kRuns, engineP50 < 3.0 ? "met" : "missed");
  std::printf("evaluate alone  p50 %.3f ms  p99 %.3f ms  (no recording of the line)\n",
              percentile(evaluateTimes, 0.50), percentile(evaluateTimes, 0.99));
  std::printf("engine built    p50 %.3f ms  p99 %.3f ms  (once per bean call: reads the two item trees)\n",
              percentile(constructionTimes, 0.50), percentile(constructionTimes, 0.99));
  std::printf("one hand SELECT p50 %.3f ms  p99 %.3f ms\n", handP50, handP99);
  std::printf("ratio countQuota / hand SELECT: p50 %.1fx  p99 %.1fx\n", engineP50 / handP50, engineP99 / handP99);
  std::filesystem::remove_all(dir);
  return 0;
}
