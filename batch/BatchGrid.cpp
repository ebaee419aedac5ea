// The multi-row grid of batch entry: rows of the quota table with an editable
// price and a quantity per row, which the batch store reads back by field name.
#include "batch/BatchGrid.h"

#include "store/TextTools.h"

namespace qw {

namespace {

// Ten empty rows follow the stored and quota rows so that rows the quota table lacks can be typed
// in by hand.
constexpr int kBlankRows = 10;

// Rows are numbered from 1, so the first row is white and the rows then alternate with grey.
const char* rowColour(int r) { return r % 2 == 0 ? "#EEEEEE" : "white"; }

// Every cell is named "A<row>B<column>", with "_DJ", "_GZL" or "_LIST" appended for price,
// quantity and list cells; the batch store finds cells by these same names.
std::string fieldName(int r, int c) { return "A" + std::to_string(r) + "B" + std::to_string(c); }

// A cell past the end of a short row is shown empty instead of being read out of range.
std::string at(const TextList& row, std::size_t c) { return c < row.size() ? row[c] : ""; }

std::string header(const GridLayout& layout) {
  std::string html =
      "<div id=child style='overflow: auto; width:98%'>"
      "<table id=tab2 border=1 cellspacing=0 cellpadding=0 align=center bordercolordark=#ffffff bordercolor=#9DB6E3 "
      "width=90%>"
      "<tr bgcolor='#CCCCCC' height='25'>\n";
  // Each title also goes into a hidden field "F<column>", which the store reads to match list
  // titles and to build the quota conditions.
  TextList titles = layout.titles();
  for (std::size_t c = 0; c < titles.size(); ++c)
    html += "<td>" + htmlEscape(titles[c]) + "<input type='hidden' name='F" + std::to_string(c) + "' value='" +
            htmlEscape(titles[c]) + "'></td>\n";
  return html + "</tr>\n";
}

// The workload cells of row r; stored holds the values a stored item had.
std::string workloadCells(const GridLayout& layout, int r, const StoredGridRow* stored) {
  std::string html;
  // Workload columns follow the conditions and the price, so their numbering starts at the
  // conditions count plus one.
  int c = layout.firstWorkloadColumn();
  for (const WorkloadColumn& workload : layout.workloads) {
    std::string value = stored ? valueOf(*stored, workload.name) : "";
    if (workload.isList) {
      html += "<td><select size='1' name='" + fieldName(r, c) + "_LIST'>\n";
      // A stored value is put first so the select opens on it; it may appear again among the
      // options.
      if (stored) html += optionTag(value, value) + "\n";
      for (const std::string& option : workload.options) html += optionTag(option, option) + "\n";
      html += "</select></td>\n";
    } else {
      // Only the quantity at the first workload column (GzlCol) decides whether the store takes a
      // row.
      html += "<td><input type='text' name='" + fieldName(r, c) + "_GZL' size=15" +
              (stored ? " value='" + htmlEscape(value) + "'" : std::string()) + "></td>\n";
    }
    ++c;
  }
  return html;
}

// A row with known condition values and price: a quota row or a stored item.
std::string valueRow(const GridLayout& layout, int r, const TextList& values, const StoredGridRow* stored) {
  std::string html = std::string("<tr bgcolor='") + rowColour(r) + "' height='25'>\n";
  std::string leading;
  // With 3 conditions n is 4: conditions take columns 0 to 2, the price column 3, and the
  // workloads start at 4.
  int n = layout.firstWorkloadColumn();
  for (int c = 0; c + 1 < n; ++c) {
    std::string value = at(values, static_cast<std::size_t>(c));
    // The anchor key grows with each column, being this row's condition values so far joined
    // together.
    leading += value;
    html += "<td><a name='DM" + md5Key(leading) + "'>" + htmlEscape(value) + "</a><input type='hidden' name='" +
            fieldName(r, c) + "' value='" + htmlEscape(value) + "'></td>\n";
  }
  html += "<td><input type='text' name='" + fieldName(r, n - 1) + "_DJ' value='" +
          htmlEscape(at(values, static_cast<std::size_t>(n - 1))) + "'></td>\n";
  return html + workloadCells(layout, r, stored) + "</tr>\n";
}

std::string blankRow(const GridLayout& layout, int r) {
  std::string html = std::string("<tr bgcolor='") + rowColour(r) + "' height='25'>\n";
  int n = layout.firstWorkloadColumn();
  // Blank rows take typed condition values directly, with no hidden copy.
  for (int c = 0; c + 1 < n; ++c) html += "<td><input type='text' name='" + fieldName(r, c) + "' size=20></td>\n";
  html += "<td><input type='text' name='" + fieldName(r, n - 1) + "_DJ' size=20></td>\n";
  return html + workloadCells(layout, r, nullptr) + "</tr>\n";
}

}  // namespace

TextList GridLayout::titles() const {
  TextList titles = conditions;
  titles.push_back(price);
  for (const WorkloadColumn& workload : workloads) titles.push_back(workload.name);
  return titles;
}

std::string renderGrid(const GridLayout& layout, const std::vector<StoredGridRow>& stored, const ResultTable& quotaRows) {
  std::string html = header(layout);
  int r = 0;
  // Stored rows are read by column title; a title the row lacks gives an empty cell.
  for (const StoredGridRow& item : stored) {
    TextList values;
    for (const std::string& condition : layout.conditions) values.push_back(valueOf(item, condition));
    values.push_back(valueOf(item, layout.price));
    html += valueRow(layout, ++r, values, &item);
  }
  // Row 0 of the quota table is its header, so the loop starts at 1.
  for (std::size_t q = 1; q < quotaRows.size(); ++q) html += valueRow(layout, ++r, quotaRows[q], nullptr);
  for (int k = 0; k < kBlankRows; ++k) html += blankRow(layout, ++r);
  // The store refuses the post when GzlCol is below 1 or ColNum is below GzlCol; 3 conditions, a
  // price and one workload give GzlCol 4 and ColNum 4.
  return html + "<input type='hidden' name='GzlCol' value='" + std::to_string(layout.firstWorkloadColumn()) + "'>" +
         "<input type='hidden' name='ColNum' value='" + std::to_string(layout.lastColumn()) + "'>" + "</table></div>";
}

std::string renderGridMessage(GridStatus status) {
  // Every status not named here, Ready included, gets the no-workloads text.
  const char* text = status == GridStatus::NoDefinition ? "该项目没有定额定义，不能多行录入，请用快速增加录入 !"
                     : status == GridStatus::NoConditions ? "定额定义没有查询条件，不能多行录入 !"
                     : status == GridStatus::NoOutput     ? "定额定义没有输出单价，不能多行录入 !"
                                                          : "定额定义没有工作量，不能多行录入 !";
  return std::string("<div id=child style='overflow: auto; width:98%'>"
                     "<table id=tab2 border=1 cellspacing=0 cellpadding=0 align=center bordercolordark=#ffffff "
                     "bordercolor=#9DB6E3 width=90%><tr height='25'><td id=gridMessage>") +
         text + "</td></tr></table></div>";
}

std::string renderNavigation(const GridLayout& layout, const std::vector<TextList>& values) {
  std::string html =
      "<div id=dhDiv style='overflow: auto; width:98%'>"
      "<input type=text name=SearchDH size=40><input type=button value='搜索' name=SDH "
      "onclick='search2(form2.SearchDH.value)'>"
      "<table border=1 cellspacing=0 cellpadding=0 align=center bordercolordark=#ffffff bordercolor=#9DB6E3 width=70%>"
      "<tr height=25>";
  for (const std::string& condition : layout.conditions) html += "<td>" + htmlEscape(condition) + "</td>";
  html += "</tr><tr height=25>";
  std::size_t count = layout.conditions.size();
  for (std::size_t k = 0; k < count; ++k) {
    // Each select but the last passes the next select (TJ<k+2>) to onSel; the last calls onDH.
    std::string handler = k + 1 < count ? "onchange='onSel(this,form2.TJ" + std::to_string(k + 2) + ")'"
                                        : std::string("onchange='onDH(this)'");
    html += "<td><select size=1 name='TJ" + std::to_string(k + 1) + "' " + handler + ">";
    // A condition with no list of values gets an empty select.
    for (const std::string& value : k < values.size() ? values[k] : TextList{})
      html += optionTag("DM" + md5Key(value), value) + "\n";
    html += "</select></td>";
  }
  return html + "</tr></table></div>";
}

}  // namespace qw
