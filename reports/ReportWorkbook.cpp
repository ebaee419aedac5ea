// The reports as workbooks: numbers as numbers, bold subtotals, the outline
// numbers, printed on A4 with the column heads on every page.
#include <xlsxwriter.h>

#include <cstdlib>

#include "reports/ReportRender.h"
#include "store/TextTools.h"

namespace qw {

namespace {

// The paper index that worksheet_set_paper reads as A4.
constexpr std::uint8_t kPaperA4 = 9;

// The spreadsheet's own number for an exact amount (a workbook cell holds a
// binary double; libxlsxwriter takes one).
double spreadsheetNumber(const Decimal& value) { return std::strtod(value.text().c_str(), nullptr); }

// Cell formats shared by the cells of one workbook; the workbook owns every pointer, so they stay
// valid only until workbook_close.
struct Formats {
  lxw_format* title;
  lxw_format* head;
  lxw_format* text;
  lxw_format* boldText;
  lxw_format* amount;
  lxw_format* boldAmount;
  lxw_format* centred;
};

Formats addFormats(lxw_workbook* book) {
  // Every table format gets a thin border; a null number format keeps General, and an align of 0
  // leaves the default alignment.
  auto make = [&](bool bold, const char* number, std::uint8_t align) {
    lxw_format* format = workbook_add_format(book);
    format_set_border(format, LXW_BORDER_THIN);
    if (bold) format_set_bold(format);
    if (number) format_set_num_format(format, number);
    if (align) format_set_align(format, align);
    return format;
  };
  // The title has no border because it sits in a merged row above the table.
  lxw_format* title = workbook_add_format(book);
  format_set_bold(title);
  format_set_font_size(title, 14);
  format_set_align(title, LXW_ALIGN_CENTER);
  // The initialiser order must follow the field order of Formats: head, text, boldText, amount,
  // boldAmount, centred; amounts show thousands separators and two decimals.
  return {title,
          make(true, nullptr, LXW_ALIGN_CENTER),
          make(false, nullptr, 0),
          make(true, nullptr, 0),
          make(false, "#,##0.00", 0),
          make(true, "#,##0.00", 0),
          make(false, nullptr, LXW_ALIGN_CENTER)};
}

void pageSetUp(lxw_worksheet* sheet, int headRows) {
  worksheet_set_paper(sheet, kPaperA4);
  // One page wide and as many pages tall as the rows need.
  worksheet_fit_to_pages(sheet, 1, 0);
  worksheet_center_horizontally(sheet);
  // Rows 0 … headRows-1 print on every page; with headRows 2 that is the title and the column
  // heads, so headRows must be at least 1.
  worksheet_repeat_rows(sheet, 0, static_cast<lxw_row_t>(headRows - 1));
}

// workbook_close writes the file and frees the workbook, so no format or sheet pointer may be used
// after it.
bool finish(lxw_workbook* book) { return workbook_close(book) == LXW_NO_ERROR; }

std::string title(const ReportRequest& request, const char* what) {
  // For example the budget name, two spaces, the year followed by 年, two spaces, the category, two
  // spaces and the report name.
  return request.ysmc + "  " + request.ysnf + "年  " + request.yslb + "  " + what;
}

}  // namespace

bool writeSummaryWorkbook(const std::string& path, const SummaryReport& report) {
  // Returns false before any sheet work when the workbook cannot be created at the path.
  lxw_workbook* book = workbook_new(path.c_str());
  if (!book) return false;
  Formats f = addFormats(book);
  lxw_worksheet* sheet = workbook_add_worksheet(book, "通表");
  worksheet_set_column(sheet, 0, 0, 8, nullptr);
  worksheet_set_column(sheet, 1, 1, 36, nullptr);
  worksheet_set_column(sheet, 2, 2, 16, nullptr);
  worksheet_set_column(sheet, 3, 4, 12, nullptr);
  // Row 0 is the title merged over the five columns and row 1 holds the heads; from row 2 there is
  // one row per SummaryRow, then a final total row.
  worksheet_merge_range(sheet, 0, 0, 0, 4, title(report.request, "工程预算汇总表").c_str(), f.title);
  const char* heads[] = {"序号", "工程项目", "金额(元)", "单价依据", "数量"};
  for (lxw_col_t c = 0; c < 5; ++c) worksheet_write_string(sheet, 1, c, heads[c], f.head);
  lxw_row_t r = 2;
  for (const SummaryRow& row : report.rows) {
    bool sub = row.level == 2;
    worksheet_write_string(sheet, r, 0, row.label.c_str(), sub ? f.boldText : f.text);
    worksheet_write_string(sheet, r, 1, row.text.c_str(), sub ? f.boldText : f.text);
    // Amounts go in as numbers so the sheet can sum them; an amount in an error state has empty
    // text, which strtod reads as 0.
    worksheet_write_number(sheet, r, 2, spreadsheetNumber(row.amount), sub ? f.boldAmount : f.amount);
    worksheet_write_string(sheet, r, 3, row.basis.c_str(), f.centred);
    Decimal quantity;
    // A quantity that parseNumber accepts is written as a number; anything else, including empty
    // text, is written as the text it was typed as.
    if (!row.quantity.empty() && parseNumber(row.quantity, quantity))
      worksheet_write_number(sheet, r, 4, spreadsheetNumber(quantity), f.centred);
    else
      worksheet_write_string(sheet, r, 4, row.quantity.c_str(), f.centred);
    ++r;
  }
  // Empty strings with formats give the total row its borders in every column.
  worksheet_write_string(sheet, r, 0, "", f.boldText);
  worksheet_write_string(sheet, r, 1, "合  计", f.boldText);
  worksheet_write_number(sheet, r, 2, spreadsheetNumber(report.total), f.boldAmount);
  worksheet_write_string(sheet, r, 3, "", f.text);
  worksheet_write_string(sheet, r, 4, "", f.text);
  pageSetUp(sheet, 2);
  return finish(book);
}

bool writeCategoryWorkbook(const std::string& path, const CategoryReport& report) {
  lxw_workbook* book = workbook_new(path.c_str());
  if (!book) return false;
  Formats f = addFormats(book);
  lxw_worksheet* sheet = workbook_add_worksheet(book, "费用分类表");
  worksheet_set_column(sheet, 0, 0, 28, nullptr);
  worksheet_set_column(sheet, 1, 1, 18, nullptr);
  worksheet_merge_range(sheet, 0, 0, 0, 1, title(report.request, "工程费用分类表").c_str(), f.title);
  worksheet_write_string(sheet, 1, 0, "费用项目", f.head);
  worksheet_write_string(sheet, 1, 1, "金额(元)", f.head);
  const std::pair<const char*, std::string> heads[] = {
      {"预算名称", report.request.ysmc}, {"工程项目", report.request.gc1}, {"施工单位", report.contractor}};
  lxw_row_t r = 2;
  for (const auto& [label, value] : heads) {
    worksheet_write_string(sheet, r, 0, label, f.boldText);
    worksheet_write_string(sheet, r++, 1, value.c_str(), f.text);
  }
  const std::vector<CategoryLine>& lines = categoryLines();
  // Stops at the shorter of the line list and the amounts, so a short amounts vector leaves lines
  // out instead of reading past it.
  for (std::size_t i = 0; i < lines.size() && i < report.amounts.size(); ++i) {
    // Lines that are not plain sums are the computed ones and print bold.
    bool derived = lines[i].kind != CategoryKind::Sum;
    worksheet_write_string(sheet, r, 0, lines[i].label, derived ? f.boldText : f.text);
    worksheet_write_number(sheet, r++, 1, spreadsheetNumber(report.amounts[i]), derived ? f.boldAmount : f.amount);
  }
  pageSetUp(sheet, 2);
  return finish(book);
}

}  // namespace qw
