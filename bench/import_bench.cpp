// Figures for the workbook import and the export of a quota table.
// import_bench.sh runs the same rows through isql-fb for comparison.
//
//   import_bench make DIR ROWS     DIR/base/DE.FDB (empty quota database), DIR/quota.xlsx,
//                                  DIR/quota.csv and DIR/inserts.isql (the same rows as
//                                  INSERT statements in one transaction)
//   import_bench import DIR FILE   createQuotaTable of FILE into DIR/DE.FDB as table DJ0101
//   import_bench export DIR        reads DJ0101 of DIR/DE.FDB, writes it to 1.xlsx and 1.htm,
//                                  reads 1.xlsx back; prints the times

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "store/QuotaTables.h"
#include "store/Schema.h"
#include "store/TextTools.h"
#include "store/Workbook.h"
#include "store/WorkbookExport.h"
#include "tests/support/WorkbookFixture.h"

namespace {

using namespace qw;
using Clock = std::chrono::steady_clock;
// One table name serves the isql script, the import and the export.
const char* const kTable = "DJ0101";

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// std::get throws if a title cell holds anything other than a string.
TextList titles() {
  TextList names;
  for (const auto& cell : test::quotaTitles()) names.push_back(std::get<std::string>(cell));
  return names;
}

// The statements createQuotaTable makes, then one INSERT per row.
void writeIsqlScript(const std::string& path, long rows) {
  // Binary mode writes the newlines unchanged on every platform, so isql-fb reads the same bytes
  // everywhere.
  std::ofstream out(path, std::ios::binary);
  TextList names = titles();
  const auto& kinds = test::quotaKinds();
  std::string columns, keys;
  out << "create table " << kTable << " (\n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Column names go through QuotaTables::columnName, so the script's table matches the one the
    // import makes.
    std::string name = QuotaTables::columnName(names[i]);
    columns += (i ? "," : "") + name;
    // Every column except the last four joins the primary key; with seven titles that is the first
    // three.
    if (i + 4 < names.size()) keys += (keys.empty() ? "" : ",") + name;
    // The last column is a nullable VARCHAR(1000) and closes the statement. Numeric columns become
    // NUMERIC(16,6) not null, and the rest VARCHAR(100) not null.
    out << name
        << (i + 1 == names.size() ? " VARCHAR(1000)\n);\n"
                                  : kinds[i] == "num" ? " NUMERIC(16,6) not null,\n" : " VARCHAR(100) not null,\n");
  }
  // The key and a commit come before the inserts, so the table exists when they run.
  out << "alter table " << kTable << " add constraint pk_" << kTable << " primary key (" << keys << ");\ncommit;\n";
  for (long r = 0; r < rows; ++r) {
    auto cells = test::quotaRow(r);
    out << "insert into " << kTable << " (" << columns << ") values (";
    for (std::size_t i = 0; i < cells.size(); ++i) {
      std::string value = test::cellCsv(cells[i]);
      // Numeric cells are written bare and every other cell is quoted through sqlQuote.
      out << (i ? "," : "") << (kinds[i] == "num" ? value : sqlQuote(value));
    }
    out << ");\n";
  }
  // The single commit after the last insert makes all rows one transaction.
  out << "commit;\n";
}

int make(const std::string& dir, long rows) {
  // The empty quota database goes under base, apart from DIR, which import reads.
  std::filesystem::create_directories(dir + "/base");
  std::string error;
  if (!ensureDatabase(dir + "/base", kQuotaFile, DatabaseKind::Quota, error)) {
    std::cerr << error << std::endl;
    return 1;
  }
  test::SheetRows sheet = test::quotaSheet(rows);
  if (!test::writeXlsx(dir + "/quota.xlsx", sheet)) return 1;
  test::writeBytes(dir + "/quota.csv", test::sheetCsv(sheet));
  writeIsqlScript(dir + "/inserts.isql", rows);
  return 0;
}

int import(const std::string& dir, const std::string& file) {
  SQLTools db(dir, kQuotaFile);
  auto start = Clock::now();
  // The measured time covers only createQuotaTable, not the opening of the database.
  QuotaImportResult result = QuotaTables(db).createQuotaTable(kTable, titles(), test::quotaKinds(), file);
  double seconds = secondsSince(start);
  if (!result.ok()) {
    std::cerr << quotaImportMessage(result) << std::endl;
    return 1;
  }
  std::printf("imported %ld rows in %.3f s\n", result.rows, seconds);
  return 0;
}

int exportTable(const std::string& dir) {
  SQLTools db(dir, kQuotaFile);
  std::string sql = std::string("select * from ") + kTable;
  auto start = Clock::now();
  Listing listing;
  bool read = readListing(db, sql, listing);
  double query = secondsSince(start);
  start = Clock::now();
  std::string workbook = dir + "/" + kExportWorkbook;
  bool written = writeListingWorkbook(listing, workbook);
  double writing = secondsSince(start);
  start = Clock::now();
  bool paged = writeListingPage(listing, dir);
  double page = secondsSince(start);
  long rows = 0;
  start = Clock::now();
  // The callback only counts rows and returns true to keep reading, so this measures parsing of
  // the workbook alone.
  WorkbookResult result = readWorkbook(workbook, [&](long, TextList&) { return ++rows, true; });
  double reading = secondsSince(start);
  // Success is checked only after all four steps have been timed, and no figures are printed
  // unless every one succeeded.
  if (!read || !written || !paged || !result.ok()) return 1;
  std::printf("reading the %zu rows from the database: %.3f s\n", listing.rows.size(), query);
  std::printf("writing them to 1.xlsx: %.3f s (1.htm: %.3f s)\n", writing, page);
  std::printf("reading 1.xlsx back: %.3f s (%ld rows)\n", reading, rows);
  // For example, 1.5 s of writing against 0.6 s of querying prints 2.50.
  std::printf("xlsx export / reading from the database: %.2f, / reading the workbook: %.2f (goal < 3)\n",
              writing / query, writing / reading);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  // Each command needs its exact argument count. Anything else prints the usage and exits with 2.
  if (command == "make" && argc == 4) return make(argv[2], std::atol(argv[3]));
  if (command == "import" && argc == 4) return import(argv[2], argv[3]);
  if (command == "export" && argc == 3) return exportTable(argv[2]);
  std::cerr << "usage: import_bench make DIR ROWS | import DIR FILE | export DIR" << std::endl;
  return 2;
}
