// Figures for the database object: a large batch of inserts, reading the
// rows back, and opening both database files. store_bench.sh runs the same
// work through isql-fb for comparison and prints both.
//
//   store_bench create FILE        empty database with one quota-shaped table
//   store_bench statements N       N insert statements on standard output
//   store_bench batch FILE SQL     executeBatch of the statements in SQL
//   store_bench query FILE         query of every row
//   store_bench open DIR           opens DIR/DE.FDB and DIR/YS.FDB, reads one value of each

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "store/FbConnection.h"
#include "store/SQLTools.h"
#include "store/Schema.h"
#include "store/TextTools.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds since start on the steady clock, so each step and the whole run are measured alike.
double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Columns are in the order that the statements mode writes them: three text columns, three numbers
// with six decimals and a free text column.
const char* kTable =
    "create table quota_t (\n"
    "F1 VARCHAR(100) not null,\nF2 VARCHAR(100) not null,\nF3 VARCHAR(100) not null,\n"
    "F4 NUMERIC(16,6) not null,\nF5 NUMERIC(16,6) not null,\nF6 NUMERIC(16,6) not null,\n"
    "F7 VARCHAR(1000)\n)\n";
// The key is added after the table exists. For row i, F1 holds i%100, F2 holds (i/100)%100 and F3
// ends in i/10000, so each i gets its own key.
const char* kKey = "alter table quota_t add constraint pk_quota_t primary key (F1,F2,F3)\n";

// Returns 1 if the file cannot be created. It then reopens the file by its directory and name and
// gives 0 only when both the table and the key statements succeed.
int create(const std::string& path) {
  try {
    qw::fb::Connection::create(path);
  } catch (const qw::fb::DbError& error) {
    std::cerr << error.what() << std::endl;
    return 1;
  }
  std::filesystem::path file(path);
  qw::SQLTools db(file.parent_path().string(), file.filename().string());
  return db.execute(kTable) && db.execute(kKey) ? 0 : 1;
}

// Writes one statement per line, which is what readStatements expects. For i=12345 it writes
// '层级一-45', '材料 23' and a third key value ending in 1.
int statements(long count) {
  char numbers[200];
  for (long i = 0; i < count; ++i) {
    // F4 is i*1.5, F5 is i%1000 plus 0.123456, and F6 is -i/7. Each has six decimals, like
    // NUMERIC(16,6).
    std::snprintf(numbers, sizeof numbers, "%.6f,%.6f,%.6f", i * 1.5, (i % 1000) + 0.123456, -i / 7.0);
    std::cout << "insert into quota_t (F1,F2,F3,F4,F5,F6,F7) values ('层级一-" << i % 100 << "','材料 "
              << (i / 100) % 100 << "','" << qw::sqlEscape("O'Brien ") << i / 10000 << "'," << numbers
              << ",'说明文字 " << i << " 单价按定额计取')\n";
  }
  return 0;
}

// Each non-empty line becomes one statement, so a statement must not span lines. Binary mode keeps
// the bytes of each line as they are.
qw::TextList readStatements(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  qw::TextList list;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) list.push_back(line);
  return list;
}

// The batch time covers only executeBatch. The whole-run time also includes reading the file and
// opening the database.
int batch(const std::string& path, const std::string& sqlFile) {
  auto start = Clock::now();
  qw::TextList list = readStatements(sqlFile);
  std::filesystem::path file(path);
  qw::SQLTools db(file.parent_path().string(), file.filename().string());
  auto batchStart = Clock::now();
  bool done = db.executeBatch(list);
  double batchSeconds = secondsSince(batchStart);
  std::printf("executeBatch of %zu statements: %.3f s (whole run %.3f s)\n", list.size(), batchSeconds,
              secondsSince(start));
  if (!done) std::cerr << "the batch failed; see " << qw::Log::fileName() << std::endl;
  return done ? 0 : 1;
}

// The printed count is one less than the table's size. A table with one entry or none counts as
// reading no rows and returns 1.
int query(const std::string& path) {
  auto start = Clock::now();
  std::filesystem::path file(path);
  qw::SQLTools db(file.parent_path().string(), file.filename().string());
  auto queryStart = Clock::now();
  qw::ResultTable table = db.query("select * from quota_t");
  double querySeconds = secondsSince(queryStart);
  std::printf("query of %zu rows: %.3f s (whole run %.3f s)\n", table.empty() ? 0 : table.size() - 1, querySeconds,
              secondsSince(start));
  if (table.size() <= 1) std::cerr << "the query read no rows" << std::endl;
  return table.size() > 1 ? 0 : 1;
}

// The time includes opening both files and one count on each. The exit code depends only on
// isOpen, not on the counts that were read.
int open(const std::string& directory) {
  auto start = Clock::now();
  qw::SQLTools quota(directory, qw::kQuotaFile);
  qw::SQLTools budget(directory, qw::kBudgetFile);
  std::string a = quota.getValue("select count(*) from b_xml");
  std::string b = budget.getValue("select count(*) from b_data_dic");
  std::printf("opened both files and read %s and %s: %.3f s\n", a.c_str(), b.c_str(), secondsSince(start));
  return quota.isOpen() && budget.isOpen() ? 0 : 1;
}

}  // namespace

// Each mode needs exactly its own number of arguments. Any other form prints the usage and returns
// 2.
int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "create" && argc == 3) return create(argv[2]);
  if (mode == "statements" && argc == 3) return statements(std::atol(argv[2]));
  if (mode == "batch" && argc == 4) return batch(argv[2], argv[3]);
  if (mode == "query" && argc == 3) return query(argv[2]);
  if (mode == "open" && argc == 3) return open(argv[2]);
  std::cerr << "usage: store_bench create FILE | statements N | batch FILE SQL | query FILE | open DIR" << std::endl;
  return 2;
}
