#pragma once

#include <string>

#include "store/SQLTools.h"
#include "store/Types.h"
#include "store/Workbook.h"

namespace qw {

// What became of an import, and where in the workbook it stopped.
enum class QuotaImportStatus {
  Ok,
  BadTableName,     // not an identifier, too long, or a table of the program
  NotAQuotaTable,   // exists but is no imported quota table, or (re-import) does not exist
  TooFewColumns,    // fewer than five columns: the key needs one column before the last four
  BadKind,          // a column kind other than "char" or "num"
  WorkbookFailed,   // the workbook cannot be read (see workbook)
  NoTitleRow,
  EmptyTitle,
  BadTitle,         // holds one of the separators | @ ^ of the stored layouts
  DuplicateTitle,
  TitlesDiffer,     // the columns given are not the workbook's titles
  NotANumber,
  TooLong,
  OutsideTitles,    // a value in a column that has no title
  DuplicateKey,     // the same key columns as an earlier row (firstRow)
  DatabaseFailed,
};

struct QuotaImportResult {
  QuotaImportStatus status = QuotaImportStatus::Ok;
  long row = 0;        // sheet row, from 1
  int column = 0;      // from 1
  long firstRow = 0;   // DuplicateKey: the earlier row with the same key
  long rows = 0;       // Ok: data rows stored
  std::string text;    // the table name or title concerned
  WorkbookResult workbook;
  bool ok() const { return status == QuotaImportStatus::Ok; }
};

// The user's message for a result that is not Ok.
std::string quotaImportMessage(const QuotaImportResult& result);

// Quota tables made from workbooks: one column per sheet column, named "F" +
// the md5 key of its title, a dictionary row per column in b_data_dic2, the
// primary key over every column but the last four. The workbook is read and
// checked whole before the database is touched (titles, kinds, every number
// a number, lengths, distinct keys), so the table in place stays as it was
// when anything is wrong; rows go in through one prepared insert.
class QuotaTables {
 public:
  explicit QuotaTables(SQLTools& db) : db_(db) {}
  virtual ~QuotaTables() = default;

  // "F" + the lower-case md5 key of the title, as the dictionary stores it.
  static std::string columnName(const std::string& title);

  // Checks the workbook against the titles and kinds without touching the
  // database: titles must be the workbook's titles, in order.
  QuotaImportResult check(const TextList& titles, const TextList& kinds, const std::string& workbookPath);
  // Replaces the table (and its dictionary rows) by one made from the workbook.
  QuotaImportResult createQuotaTable(const std::string& table, const TextList& titles, const TextList& kinds,
                                     const std::string& workbookPath);
  // Replaces every row of an existing quota table by the workbook's rows.
  QuotaImportResult importRows(const std::string& table, const TextList& titles, const TextList& kinds,
                               const std::string& workbookPath);

  // An imported quota table of this database: a table with dictionary rows.
  bool isQuotaTable(const std::string& table);

 private:
  bool tableExists(const std::string& table);
  QuotaImportResult checkName(const std::string& table, bool mustExist);
  QuotaImportResult checkColumns(const TextList& titles, const TextList& kinds);
  QuotaImportResult insertRows(const TextList& before, const std::string& table, const TextList& titles,
                               const std::string& workbookPath);

  SQLTools& db_;
};

}  // namespace qw
