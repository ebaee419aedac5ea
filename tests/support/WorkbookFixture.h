#pragma once

#include <xlsxwriter.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

// Workbooks written for the readers, the import and the benchmarks: .xlsx
// through libxlsxwriter, .csv as bytes.
namespace qw::test {

struct SheetDate {
  int year, month, day;
};
struct SheetBool {
  bool value;
};
struct SheetEmpty {};
using SheetCell = std::variant<SheetEmpty, std::string, double, SheetBool, SheetDate>;
using SheetRows = std::vector<std::vector<SheetCell>>;

// A cell from a C string is text, not a boolean.
inline SheetCell text(const char* value) { return std::string(value); }

// Writes rows into the first sheet of path (row 0 is the sheet's row 1).
// inlineStrings writes the texts into the sheet itself instead of the shared
// string table; secondSheet adds a sheet the readers must ignore.
inline bool writeXlsx(const std::string& path, const SheetRows& rows, bool inlineStrings = false,
                      bool secondSheet = false) {
  lxw_workbook_options options{};
  options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
  lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
  if (!book) return false;
  lxw_worksheet* sheet = workbook_add_worksheet(book, "定额");
  lxw_format* dateFormat = workbook_add_format(book);
  format_set_num_format(dateFormat, "yyyy-mm-dd");
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      auto row = static_cast<lxw_row_t>(r);
      auto col = static_cast<lxw_col_t>(c);
      const SheetCell& cell = rows[r][c];
      if (auto* value = std::get_if<std::string>(&cell)) worksheet_write_string(sheet, row, col, value->c_str(), nullptr);
      if (auto* value = std::get_if<double>(&cell)) worksheet_write_number(sheet, row, col, *value, nullptr);
      if (auto* value = std::get_if<SheetBool>(&cell)) worksheet_write_boolean(sheet, row, col, value->value, nullptr);
      if (auto* value = std::get_if<SheetDate>(&cell)) {
        lxw_datetime date{value->year, value->month, value->day, 0, 0, 0};
        worksheet_write_datetime(sheet, row, col, &date, dateFormat);
      }
    }
  }
  if (secondSheet) worksheet_write_string(workbook_add_worksheet(book, "other"), 0, 0, "not read", nullptr);
  return workbook_close(book) == LXW_NO_ERROR;
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A quota sheet of rows data rows and ten columns: three text key columns
// and three number key columns (the key is every column but the last four),
// two numbers and two texts. Every row has a key of its own.
inline std::vector<SheetCell> quotaTitles() {
  return {text("类别"), text("材质"), text("等级"), text("面积"), text("厚度"), text("层数"),
          text("单价"), text("人工"), text("定额编号"), text("说明")};
}
inline std::vector<SheetCell> quotaRow(long i) {
  return {std::string("类别") + std::to_string(i % 100), std::string("材质") + std::to_string(i / 100 % 100),
          std::string("等级") + std::to_string(i / 10000),
          static_cast<double>(i % 7),
          static_cast<double>(i % 3) + 0.5,
          static_cast<double>(i % 2),
          1250.5 + static_cast<double>(i) / 100.0,
          static_cast<double>(i % 1000) * 0.25,
          std::string("DE-") + std::to_string(i),
          std::string("说明文字 ") + std::to_string(i) + " 按定额计取"};
}
inline SheetRows quotaSheet(long rows) {
  SheetRows sheet{quotaTitles()};
  for (long i = 0; i < rows; ++i) sheet.push_back(quotaRow(i));
  return sheet;
}
inline const std::vector<std::string>& quotaKinds() {
  static const std::vector<std::string> kinds{"char", "char", "char", "num",  "num",
                                              "num",  "num",  "num",  "char", "char"};
  return kinds;
}

// The same sheet as comma-separated text, as a spreadsheet saves it.
inline std::string cellCsv(const SheetCell& cell) {
  if (auto* value = std::get_if<std::string>(&cell)) return *value;
  if (auto* value = std::get_if<double>(&cell)) {
    char number[64];
    std::snprintf(number, sizeof number, "%.15g", *value);
    return number;
  }
  return "";
}
inline std::string sheetCsv(const SheetRows& rows) {
  std::string csv;
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) csv += (c ? "," : "") + cellCsv(row[c]);
    csv += "\r\n";
  }
  return csv;
}

}  // namespace qw::test
