#pragma once

#include <functional>
#include <string>

#include "store/Types.h"

namespace qw {

// Why a workbook gave no rows, or where reading it stopped.
enum class WorkbookStatus {
  Ok,
  Missing,      // no file at the path
  Unreadable,   // not a workbook of a kind the program reads, or damaged
  CommaInCell,  // a cell holds a comma, which the stored rows use as separator
};

struct WorkbookResult {
  WorkbookStatus status = WorkbookStatus::Ok;
  long row = 0;     // sheet row, counted from 1 (the title row is row 1)
  int column = 0;   // counted from 1
  bool ok() const { return status == WorkbookStatus::Ok; }
};

// The user's message for a result that is not Ok.
std::string workbookMessage(const WorkbookResult& result);
// "A", "B", ... "Z", "AA": the column letters a spreadsheet shows.
std::string columnLetters(int column);

// Gets each row of the first sheet with its sheet row number; answers false
// to stop reading.
using RowVisitor = std::function<bool(long row, TextList& cells)>;

// Reads the first sheet of a workbook (.xlsx, .xls, or .csv in UTF-8 with or
// without a byte-order mark, or in GB18030) row by row, without keeping the
// sheet in memory. Every kind gives the rows its comma-separated text would
// give: numbers as the sheet shows them without grouping, dates yyyy-mm-dd,
// empty cells kept in their columns. Each row then follows the line rules of
// the comma-separated text (lineCells): outer blanks trimmed, an empty last
// cell holding one tab; blank rows are skipped. A cell holding a comma stops
// the reading with CommaInCell.
WorkbookResult readWorkbook(const std::string& path, const RowVisitor& onRow);

// The whole sheet, title row first; empty when the result is not Ok.
ResultTable readWorkbookRows(const std::string& path, WorkbookResult& result);
// The title row only.
TextList readWorkbookTitles(const std::string& path, WorkbookResult& result);

// The line rules for the cells of one sheet row, as the comma-separated line
// would get them: blanks trimmed from both ends of the line, an empty last
// cell of a line with several cells becomes one tab (so that it stays a cell
// of its own). False when the row is blank (every cell empty): it is skipped.
bool lineCells(TextList& cells);

// A number as a spreadsheet shows it in the general format, without
// grouping: fifteen significant digits, no exponent, no trailing zeros
// (1250.5, 3, 0.000012).
std::string sheetNumber(double value);

}  // namespace qw
