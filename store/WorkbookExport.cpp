/*
 * Turns a SELECT listing of one table into two files in a directory: an HTML worksheet and an
 * .xlsx workbook. exportToExcel first calls readListing, which finds the table named after FROM,
 * looks up its column titles and kinds in the data dictionary and runs the query. Then
 * writeListingPage writes the template head followed by worksheetRows, and writeListingWorkbook
 * writes the same Listing through libxlsxwriter. Both writers number the rows from 1 in an extra
 * first column, and both use each column's kind to choose a cell class or a numeric cell.
 */
#include "store/WorkbookExport.h"

#include <xlsxwriter.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "store/TextTools.h"

namespace qw {

namespace {

// Attribute text placed inside a TD for each column kind. The classes name the number, date and
// text formats that the template head's style block defines, and x:num marks the cell content as a
// number for the spreadsheet reading the page.
const char* const kNumberClass = " class=xl28 align=right x:num ";
const char* const kDateClass = "  class=xl27 align=left ";
const char* const kTextClass = "  class=xl26 align=left ";

// Any other kind gives no attribute, so the cell keeps only the template's default td style. This
// includes the empty kind passed for a column past the end of the kinds list.
std::string cellClass(const std::string& kind) {
  if (kind == "num") return kNumberClass;
  if (kind == "date") return kDateClass;
  if (kind == "char") return kTextClass;
  return "";
}

// The names of the selected columns: the text between SELECT and FROM, or
// none for "*" (the engine's column names are used then).
std::string fieldList(const std::string& upperSql, std::size_t from) {
  // Offset 7 skips "SELECT ", a prefix the caller has already checked. With "SELECT A, B, FROM T"
  // the list is "A, B,", and dropping the trailing comma gives "A, B".
  std::string list = trim(upperSql.substr(7, from - 7));
  if (list == "*") return "";
  if (!list.empty() && list.back() == ',') list.pop_back();
  return list;
}

// A workbook cell holds a binary double: libxlsxwriter writes numbers as such.
bool isNumberText(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtod must consume the whole text. "12.50" gives 12.5 and true, but "12.50 kg" stops at the
  // space and gives false, so that cell is written as text.
  value = std::strtod(text.c_str(), &end);
  return end && *end == '\0';
}

// Builds the rows that follow the template head: a header row with the numbering cell and the
// escaped titles, then one row per listing row, numbered from 1. The closing tags end the table
// the head left open, so any head used must end inside an open table.
std::string worksheetRows(const Listing& listing) {
  std::string out;
  out.reserve(10000);
  out += "<TBODY>";
  out += "<TR class=xl24 style='HEIGHT: 23.25pt; mso-height-source: userset' ";
  out += " height=31><TD class=xl26 style='HEIGHT: 23.25pt' ";
  out += " height=31>序号</TD>";
  for (const std::string& title : listing.titles) out += "<TD class=xl24>" + htmlEscape(title) + "</TD>";
  out += "</TR>";
  for (std::size_t r = 0; r < listing.rows.size(); ++r) {
    out += "<TR style='HEIGHT: 23.25pt; mso-height-source: userset' height=31>";
    out += "<TD style='HEIGHT: 23.25pt' align=center height=31>" + std::to_string(r + 1) + "</TD>";
    const TextList& row = listing.rows[r];
    for (std::size_t c = 0; c < row.size(); ++c) {
      // Empty values get the text class and no content; every other value takes the class of its
      // column's kind.
      if (row[c].empty()) {
        out += "<TD class=xl26></TD>";
      } else {
        out += "<TD " + cellClass(c < listing.kinds.size() ? listing.kinds[c] : "") + ">" + htmlEscape(row[c]) + "</TD>";
      }
    }
    out += "</TR>";
  }
  out += "</TBODY></TABLE></BODY></HTML>";
  return out;
}

}  // namespace

bool writeListingWorkbook(const Listing& listing, const std::string& path) {
  lxw_workbook_options options{};
  // Constant-memory mode lets libxlsxwriter flush each row once a later row is started, so rows
  // must be written in ascending order. The loops keep that order: header row 0 first, then data
  // rows 1, 2 and so on.
  options.constant_memory = LXW_TRUE;
  lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
  if (!book) return false;
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  lxw_format* bold = workbook_add_format(book);
  format_set_bold(bold);
  worksheet_write_string(sheet, 0, 0, "序号", bold);
  for (std::size_t c = 0; c < listing.titles.size(); ++c)
    worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c + 1), listing.titles[c].c_str(), bold);
  for (std::size_t r = 0; r < listing.rows.size(); ++r) {
    // Sheet row r+1 and column c+1 leave row 0 for the titles and column 0 for the numbering.
    auto row = static_cast<lxw_row_t>(r + 1);
    worksheet_write_number(sheet, row, 0, static_cast<double>(r + 1), nullptr);
    const TextList& values = listing.rows[r];
    for (std::size_t c = 0; c < values.size(); ++c) {
      // An empty value leaves the cell blank instead of writing an empty string.
      if (values[c].empty()) continue;
      auto col = static_cast<lxw_col_t>(c + 1);
      double number = 0;
      // Only a column of kind "num" whose whole text parses becomes a numeric cell. Anything else,
      // such as a "num" column holding "n/a", stays text.
      if (c < listing.kinds.size() && listing.kinds[c] == "num" && isNumberText(values[c], number)) {
        worksheet_write_number(sheet, row, col, number, nullptr);
      } else {
        worksheet_write_string(sheet, row, col, values[c].c_str(), nullptr);
      }
    }
  }
  // The workbook file is written out at close, so the result of the close is the result of this
  // step.
  return workbook_close(book) == LXW_NO_ERROR;
}

// Built on the first call and returned by reference. Its link points at the workbook name the
// export writes next to the page, and the print style hides that link.
const std::string& defaultExportTemplate() {
  static const std::string head =
      "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
      "xmlns:x=\"urn:schemas-microsoft-com:office:excel\" xmlns=\"http://www.w3.org/TR/REC-html40\">\n"
      "<head>\n"
      "<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">\n"
      "<meta name=ProgId content=Excel.Sheet>\n"
      "<title>导出数据</title>\n"
      "<style>\n"
      "table {mso-displayed-decimal-separator:\"\\.\"; mso-displayed-thousand-separator:\"\\,\"; "
      "border-collapse:collapse;}\n"
      "td {padding:2px 6px; border:.5pt solid windowtext; font-size:10.5pt; mso-number-format:General; "
      "white-space:nowrap; vertical-align:middle;}\n"
      ".xl24 {font-weight:700; text-align:center; background:#DCE6F1;}\n"
      ".xl26 {mso-number-format:\"\\@\"; text-align:left;}\n"
      ".xl27 {mso-number-format:\"yyyy\\-mm\\-dd\"; text-align:left;}\n"
      ".xl28 {mso-number-format:\"0\\.000000\"; text-align:right;}\n"
      ".save {font-size:10.5pt; margin:6px 0;}\n"
      "@media print {.save {display:none;}}\n"
      "</style>\n"
      "</head>\n"
      "<body>\n"
      "<p class=save><a href=\"1.xlsx\" download=\"导出数据.xlsx\">另存为 Excel 工作簿（.xlsx）</a></p>\n"
      "<table border=0 cellpadding=0 cellspacing=0>\n";
  return head;
}

// Example: "select Code, Name from Ledger where x=1" is searched upper-cased, which finds " FROM "
// at the same offset as in the original. The name is cut up to the next whitespace, giving
// "Ledger" in its written case. A name at the end of the text takes the rest of it, and a name
// that isIdentifier rejects gives "".
std::string exportTableName(const std::string& sql) {
  std::string text = trim(sql);
  std::string upper = toUpper(text);
  if (!startsWith(upper, "SELECT ")) return "";
  std::size_t from = upper.find(" FROM ");
  if (from == std::string::npos) return "";
  std::size_t end = upper.find_first_of(" \t\r\n", from + 6);
  std::string table = text.substr(from + 6, end == std::string::npos ? std::string::npos : end - from - 6);
  return isIdentifier(table) ? table : "";
}

bool readListing(SQLTools& db, const std::string& sql, Listing& listing) {
  std::string table = exportTableName(sql);
  if (table.empty()) return false;
  // The dictionaries hold a table's name as it was written when it was made.
  if (db.getFieldTitles(table).empty()) table = toUpper(table);
  TextMap titles = db.getFieldTitles(table);
  TextMap kinds = db.getFieldTypes(table);
  // Even after retrying the upper-cased name, a table without dictionary titles ends the export
  // before the query runs.
  if (titles.empty()) return false;
  std::string upper = toUpper(trim(sql));
  // The query runs as written: upper-casing it would change the texts it compares.
  ResultTable result = db.query(trim(sql), fieldList(upper, upper.find(" FROM ")));
  // An empty result gives false. Otherwise result[0] holds the engine's column names and the
  // remaining entries are data rows.
  if (result.empty()) return false;
  listing = Listing();
  // Each column name is trimmed and upper-cased before the dictionary lookup. A column the
  // dictionary lacks keeps its engine name as its title and gets an empty kind.
  for (const std::string& name : result[0]) {
    std::string key = toUpper(trim(name));
    std::string title = valueOf(titles, key);
    listing.titles.push_back(title.empty() ? name : title);
    listing.kinds.push_back(valueOf(kinds, key));
  }
  // Moves the data rows out of the result, skipping the header row.
  listing.rows.assign(std::make_move_iterator(result.begin() + 1), std::make_move_iterator(result.end()));
  return true;
}

bool writeListingPage(const Listing& listing, const std::string& dir) {
  // A missing or empty mb.htm falls back to the compiled-in head.
  std::string head = readTextFile(dir + "/" + kExportTemplate);
  if (head.empty()) head = defaultExportTemplate();
  std::ofstream page(dir + "/" + kExportPage, std::ios::binary | std::ios::trunc);
  if (!page) return false;
  page << head << worksheetRows(listing);
  page.close();
  // close flushes the stream, so checking fail() afterwards also catches an error in the final
  // write.
  return !page.fail();
}

// The && order means nothing is written unless the listing was read. The workbook is written only
// after the page succeeds, so a failed page produces no new workbook.
bool exportToExcel(SQLTools& db, const std::string& sql, const std::string& dir) {
  Listing listing;
  return readListing(db, sql, listing) && writeListingPage(listing, dir) &&
         writeListingWorkbook(listing, dir + "/" + kExportWorkbook);
}

}  // namespace qw
