/*
 * Builds HTML fragments for the pages from query results: plain and summed grids, an editable
 * grid, a one-record view, select boxes and an item list grouped by leaf codes. Each grid takes
 * titles and kinds from the table's field maps and describes its columns from the result's name
 * row. It widens them by value length, scales the widths to pixels, and then writes one row per
 * data row. Summed columns keep running Decimal totals that feed the total rows. The item list
 * reads its query once through readItemRows and splits the rows by the gcdm value of each row.
 */
#include "store/Renderers.h"

#include <algorithm>
#include <map>
#include <regex>
#include <vector>

#include "store/TextTools.h"

namespace qw {

namespace {

// One column's state during a render: its result name, the title and kind found for that name, a
// width that grows in bytes and is then scaled to pixels, and a running total that is used only
// when summed is set.
struct GridColumn {
  std::string name;
  std::string title;
  std::string kind;
  int width = 0;
  Decimal total;
  bool summed = false;
};

// Header rows get an extra spacer cell once the result has at least this many data rows.
constexpr std::size_t kRowsNeedingSpacer = 12;

// A row shorter than the name row reads as empty cells.
std::string valueAt(const TextList& row, std::size_t column) {
  return column < row.size() ? row[column] : std::string();
}

// Row 0 of a ResultTable holds the column names, so an empty table and a table with only its name
// row both give 0.
std::size_t dataRows(const ResultTable& table) { return table.empty() ? 0 : table.size() - 1; }

// Counts bytes, not characters, so a character of several bytes widens a column by more than one.
int byteLength(const std::string& text) { return static_cast<int>(text.size()); }

// Each column starts at the byte length of its label: its number from 1, a
// dot and its title.
std::vector<GridColumn> describeColumns(const ResultTable& table, const TextMap& titles, const TextMap& kinds) {
  std::vector<GridColumn> columns;
  if (table.empty()) return columns;
  for (std::size_t c = 0; c < table[0].size(); ++c) {
    GridColumn column;
    column.name = table[0][c];
    column.title = valueOf(titles, column.name);
    column.kind = valueOf(kinds, column.name);
    // For example, column 3 titled "abc" starts at width 5, the length of "3.abc".
    column.width = byteLength(std::to_string(c + 1) + "." + column.title);
    columns.push_back(std::move(column));
  }
  return columns;
}

// A column is as wide as its longest raw value plus five.
void widenToValues(std::vector<GridColumn>& columns, const ResultTable& table) {
  // Starts at row 1 so that the name row never sets a width.
  for (std::size_t r = 1; r < table.size(); ++r)
    for (std::size_t c = 0; c < columns.size(); ++c) {
      std::string value = valueAt(table[r], c);
      // Empty values leave the width alone; a value such as "123.450000" (10 bytes) raises the
      // width to at least 15.
      if (!value.empty()) columns[c].width = std::max(columns[c].width, byteLength(value) + 5);
    }
}

// Widths become pixels; a narrow grid is stretched or shrunk to 680 pixels.
void scaleWidths(std::vector<GridColumn>& columns) {
  int sum = 0;
  for (auto& column : columns) {
    column.width *= 7;
    sum += column.width;
  }
  // Stops when the sum is zero, which also prevents a division by zero, or when the grid is
  // already 720 pixels or wider.
  if (sum <= 0 || sum >= 720) return;
  // Integer division can leave the sum just short of 680: widths 15 and 20 become 105 and 140 (sum
  // 245), and then 291 and 388, which make 679.
  for (auto& column : columns) column.width = column.width * 680 / sum;
}

// Empty cells become a blank entity. Numbers go through numberCell, so a zero shows blank. Char
// values get a leading blank, dates are centred, and any other kind is only escaped.
std::string cellText(const std::string& raw, const std::string& kind) {
  if (raw.empty()) return "&nbsp;";
  if (kind == "num") return Renderers::numberCell(raw);
  if (kind == "char") return "&nbsp;" + htmlEscape(raw);
  if (kind == "date") return "<p align=center>" + htmlEscape(raw) + "</p>";
  return htmlEscape(raw);
}

const char* alignFor(const GridColumn& column) { return column.kind == "num" ? "right" : "left"; }

// Returns the given cell markup, or nothing when the result has fewer than kRowsNeedingSpacer data
// rows.
std::string spacer(const ResultTable& table, const char* text) {
  return dataRows(table) >= kRowsNeedingSpacer ? text : "";
}

// Totals add the values as the cells show them: rounded to `shownPlaces`
// decimals where the grid rounds its cells, so that a total always equals the
// sum of the figures above it.
void addToTotals(std::vector<GridColumn>& columns, const TextList& row, int shownPlaces = Decimal::kFractionDigits) {
  for (std::size_t c = 0; c < columns.size(); ++c) {
    std::string value = valueAt(row, c);
    // Each value is rounded before it is added, so the total is the sum of the rounded figures
    // rather than of the raw values.
    if (columns[c].summed && !value.empty()) columns[c].total += toNumber(value).rounded(shownPlaces);
  }
}

// A column is left out of the totals when its name stands between commas in
// the list of names that are never summed.
bool listedBetweenCommas(const std::string& list, const std::string& name) {
  // Both the list and the name are wrapped in commas, so with the list "YSCS,DJ" the name "DJ"
  // matches while "D" does not.
  return ("," + list + ",").find("," + name + ",") != std::string::npos;
}

// The part of an item query from its word "from" on; empty when it has none.
std::string fromPart(const std::string& sql) {
  // The word boundaries keep names like "fromdate" from matching; the first whole word "from" in
  // any case is taken.
  static const std::regex word("\\bfrom\\b", std::regex::icase);
  std::smatch found;
  return std::regex_search(sql, found, word) ? sql.substr(found.position(0)) : std::string();
}

// A value of a link's query string: percent-encoded, so that blanks, "&" and
// Chinese text reach the next page as one value, then escaped for the markup.
std::string queryValue(const std::string& value) { return htmlEscape(urlEncode(value)); }

// The action links of a leaf block, chosen by the leaf's tree type and the
// menu type of its definition. Link values are percent-encoded, so a budget
// name with "&", "=" or "#" reaches the item page whole.
std::string leafActions(const ItemListRequest& request, const std::string& code, const std::string& treeType) {
  // Closes the href value and the opening tag, so the link text follows directly.
  std::string target = "' target='main'>";
  // Every link of the block shares this query, which carries the budget name, the leaf code and
  // the category.
  std::string query = "?ysmc=" + queryValue(request.ysmc) + "&leaf=" + queryValue(code) +
                      "&yslb=" + queryValue(request.yslb) + target;
  std::string prefix = htmlEscape(request.prefix);
  // Produces three links (insert, update and the prefix's "_delete.htm" page), each followed by
  // its label and a line break.
  auto editLinks = [&](const char* insertPage, const char* updatePage) {
    return "<a href='" + prefix + insertPage + query + "增加\n" + "<a href='" + prefix + updatePage + query +
           "修改\n" + "<a href='" + prefix + "_delete.htm" + query + "删除\n";
  };
  // Input leaves use the "3_" pages, rate leaves get only a blank, and any type other than base or
  // clone gets no actions.
  if (treeType == "input") return editLinks("3_insert.htm", "3_update.htm");
  if (treeType == "rate") return "&nbsp;";
  if (treeType != "base" && treeType != "clone") return "";
  std::string menuType = valueOf(request.menuTypes, code);
  // The menu type is looked up under the code as given, and then under its upper-case form.
  if (menuType.empty()) menuType = valueOf(request.menuTypes, toUpper(code));
  // A multi menu type replaces the three edit links with a single batch link, which also passes
  // the prefix as the jsp value.
  if (menuType == "multi")
    return "<a href='multiRow_insert2.htm?ysmc=" + queryValue(request.ysmc) + "&leaf=" + queryValue(code) +
           "&jsp=" + queryValue(request.prefix) + target + "批量修改\n";
  return editLinks("_insert.htm", "_update.htm");
}

// The rows of an item query, read in one statement with each row's item key,
// and handed out per code as the query restricted to that code gives them.
struct ItemRows {
  // Row 0 of all is the name row of the query's own columns; the five key columns are kept out of
  // it.
  ResultTable all;  // the query's own columns, every row
  // Each code's table begins with the same name row as all, so dataRows works on it.
  std::map<std::string, ResultTable> byCode;
  // Holds the five key values of each row of byCode, in the same order, for the detail links.
  std::map<std::string, std::vector<TextList>> keysByCode;

  // A code with no rows gets a shared empty table, so its leaf shows a count of 0 and no item
  // rows.
  const ResultTable& of(const std::string& code) const {
    static const ResultTable none;
    auto found = byCode.find(code);
    return found == byCode.end() ? none : found->second;
  }
  const std::vector<TextList>& keysOf(const std::string& code) const {
    static const std::vector<TextList> none;
    auto found = keysByCode.find(code);
    return found == keysByCode.end() ? none : found->second;
  }
};

// Appends the five key columns under k_ aliases after the query's own select list, runs the query
// once, and then cuts every row back to its own columns. A row is filed under its gcdm value,
// which is the fourth key column.
ItemRows readItemRows(SQLTools& db, const std::string& sql) {
  static const std::regex select("^\\s*select\\s", std::regex::icase);
  static const std::regex orderBy("\\border\\s+by\\b", std::regex::icase);
  std::string from = fromPart(sql);
  std::smatch found;
  ItemRows rows;
  // A query that lacks a leading select or a whole-word from runs as it is, so byCode stays empty
  // and every leaf block shows no rows.
  if (from.empty() || !std::regex_search(sql, found, select)) {
    rows.all = db.query(sql);
    return rows;
  }
  // The select list lies between the matched "select " and the from part: in "select a,b from t",
  // the 7-character match and the from part "from t" leave "a,b ".
  std::string columns = sql.substr(found.length(0), sql.size() - from.size() - found.length(0));
  // Rows are sorted by code and then by yscs unless the query already has an order by of its own.
  std::string ordered = std::regex_search(from, orderBy) ? from : from + " order by k_gcdm,k_yscs";
  ResultTable read = db.query("select " + columns +
                              ",ysnf as k_ysnf,yslb as k_yslb,ysmc as k_ysmc,gcdm as k_gcdm,yscs as k_yscs " + ordered);
  if (read.empty()) return rows;
  // The number of the query's own columns; the last five columns of the read are the key columns.
  std::size_t width = read[0].size() >= 5 ? read[0].size() - 5 : 0;
  auto own = [&](const TextList& row) { return TextList(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(std::min(width, row.size()))); };
  rows.all.push_back(own(read[0]));
  for (std::size_t r = 1; r < read.size(); ++r) {
    const TextList& row = read[r];
    // A row without the five extra values gets five empty keys, so it is filed under an empty
    // code.
    TextList key = row.size() >= width + 5 ? TextList(row.begin() + static_cast<std::ptrdiff_t>(width), row.end()) : TextList(5);
    ResultTable& ofCode = rows.byCode[key[3]];
    // The first row filed under a code brings the shared name row with it.
    if (ofCode.empty()) ofCode.push_back(rows.all[0]);
    ofCode.push_back(own(row));
    rows.keysByCode[key[3]].push_back(key);
    rows.all.push_back(own(row));
  }
  return rows;
}

}  // namespace

// Trims only a value that has exactly six decimals: "12.500000" becomes "12.5", "3.000000" becomes
// "3" with the point dropped, and "12.5" stays as it is.
std::string Renderers::trimZeros(const std::string& text) {
  std::size_t size = text.size();
  if (size <= 7 || text[size - 7] != '.') return text;
  std::size_t end = text.find_last_not_of('0');
  if (end == size - 7) return text.substr(0, end);
  return text.substr(0, end + 1);
}

std::string Renderers::numberCell(const std::string& text) {
  std::string trimmed = trimZeros(text);
  // A value that trims to "0", such as "0.000000", is shown as a blank cell.
  return trimmed == "0" ? "&nbsp;" : htmlEscape(trimmed);
}

std::string Renderers::shortPath(const std::string& path) {
  // Looks for the markers "9." down to "4." in turn and ignores a match at position 0. The first
  // marker found cuts the path at the marker three levels lower in number. For "1.A 2.B 3.C 4.D
  // 5.E", "5." is found and the result is "2.B 3.C 4.D 5.E". A path with neither marker past its
  // start comes back whole.
  static const TextList markers = split("9.|8.|7.|6.|5.|4.|3.|2.|1.", '|');
  for (std::size_t i = 0; i + 3 < markers.size(); ++i) {
    std::size_t at = path.find(markers[i]);
    if (at == std::string::npos || at == 0) continue;
    std::size_t higher = path.find(markers[i + 3]);
    if (higher != std::string::npos && higher > 0) return path.substr(higher);
    return path;
  }
  return path;
}

std::string Renderers::getSelect(const std::string& sql, const std::string& name, const std::string& attributes) {
  ResultTable table = db_.query(sql);
  std::string options;
  options.reserve(2000);
  // The leading empty option lets the select start with no value chosen.
  options += "<option></option>";
  for (std::size_t r = 1; r < table.size(); ++r)
    options += optionTag(valueAt(table[r], 1), valueAt(table[r], 0));
  return "<select name=" + name + attributes + ">" + options + "</select>";
}

std::string Renderers::getGrid(const std::string& sql, const std::string& table, const std::string& headerNames) {
  return grid(sql, table, headerNames, false);
}

std::string Renderers::getSumGrid(const std::string& sql, const std::string& table, const std::string& headerNames) {
  return grid(sql, table, headerNames, true);
}

// Runs the query with the upper-cased header names, takes titles and kinds from the table's field
// maps, and sizes the columns before any row markup is written.
std::string Renderers::grid(const std::string& sql, const std::string& table, const std::string& headerNames,
                            bool withTotals) {
  TextMap titles = db_.getFieldTitles(table);
  TextMap kinds = db_.getFieldTypes(table);
  ResultTable result = db_.query(sql, toUpper(headerNames));
  std::vector<GridColumn> columns = describeColumns(result, titles, kinds);
  widenToValues(columns, result);
  scaleWidths(columns);
  for (auto& column : columns)
    column.summed = withTotals && column.kind == "num" && !listedBetweenCommas("YSCS,DJ,TZ_XS,FY_XS2", column.name);

  std::string html;
  html.reserve(5000);
  html += "<div id=main style='OVERFLOW: auto;'>";
  html += "<table border=0>\n";
  html += "<tr><td><table border=1 cellspacing=0 cellpadding=0 bordercolordark=#ffffff bordercolor=#d1d1d1 width=100%>\n";
  html += "<tr bgColor=#f1f1f1  align=center><td width=50 height=25 nowrap><b><font color=#555555>序号</font></b></td>\n";
  for (const auto& column : columns)
    html += "<td width=" + std::to_string(column.width) + "  height=25 nowrap><b><font color=#555555>" +
            htmlEscape(column.title) + "</font></b></td>\n";
  html += spacer(result, "<td  height=25 width=15><IMG height=25  width=15></td>");
  // The colspan covers the number column and the spacer cell as well as the data columns.
  html += "</tr></table></td></tr>\n<tr><td colspan=" + std::to_string(columns.size() + 2) +
          "><div id=child style='overflow: auto'>";
  html += "<table border=1 border=1 cellpadding=0 cellspacing=0 bordercolordark=#ffffff bordercolor=#909090>";
  for (std::size_t r = 1; r < result.size(); ++r) {
    // The ln attribute counts rows from 0, while the shown number counts from 1.
    std::string line = std::to_string(r - 1);
    html += std::string("<tr  bgcolor=") + (r % 2 ? "white" : "#f5f5f5") + " id=tdt onclick=lightOn() ln=" + line +
            "><td ln=" + line + " width=50 height=25 align=center nowrap>" + std::to_string(r) + "\n</td>";
    for (std::size_t c = 0; c < columns.size(); ++c)
      html += "<td ln=" + line + " width=" + std::to_string(columns[c].width) + " align=" + alignFor(columns[c]) +
              " nowrap>" + cellText(valueAt(result[r], c), columns[c].kind) + "</td>\n";
    html += "</tr>\n";
    // Totals are kept even when withTotals is false; they are only written out below.
    addToTotals(columns, result[r]);
  }
  if (withTotals) {
    html += "<tr><td width=50 height=25 align=center nowrap>合 计</td>";
    for (const auto& column : columns)
      html += "<td align=right width=" + std::to_string(column.width) + " nowrap>" +
              (column.total.isZero() ? std::string("&nbsp;") : format4(column.total)) + "</td>\n";
    html += "</tr>\n";
  }
  for (int pair = 0; pair < 2; ++pair) {
    html += "</table></div>";
    html += "</td></tr></table></div>\n";
  }
  return html;
}

std::string Renderers::getEditGrid(const std::string& table) {
  TextMap titles = db_.getFieldTitles(table);
  // A table name that is no identifier reads nothing, so the grid has no columns and no rows.
  ResultTable result = isIdentifier(table) ? db_.query("select * from " + table) : ResultTable();
  // No kinds are passed, so every cell is edited as plain text.
  std::vector<GridColumn> columns = describeColumns(result, titles, TextMap());

  // The size of an input follows the width reached so far, so cells are built
  // row by row before the final widths are known.
  std::vector<TextList> cells(dataRows(result));
  for (std::size_t r = 1; r < result.size(); ++r) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      std::string value = valueAt(result[r], c);
      // Each value widens its column by its byte length clamped to 4..30, so an input's size
      // follows the widest value seen so far: a width of 10 gives size 8.
      columns[c].width = std::max(columns[c].width, std::clamp(byteLength(value), 4, 30));
      // Fields are named by column from 0 and row from 1: V holds the editable value with its
      // zeros trimmed, and H holds the value as read.
      std::string field = std::to_string(c) + "_" + std::to_string(r);
      cells[r - 1].push_back("<input type=text name=V" + field + " value='" + htmlEscape(trimZeros(value)) +
                             "' size='" + std::to_string(static_cast<int>(columns[c].width * 0.8)) +
                             "'><input type=hidden name=H" + field + " value='" + htmlEscape(value) + "'>");
    }
  }
  // Scaling happens after the inputs are built, so their sizes stay in bytes while the cells use
  // pixels.
  scaleWidths(columns);

  std::string html;
  html.reserve(5000);
  html += "<div id=main align=center style='overflow:auto;width:expression(window.screen.width-250);"
          "height:expression(window.screen.height-350);'>";
  html += "<table border=0>\n";
  html += "<tr><td align=center><table border=1 cellspacing=0 cellpadding=0 bordercolordark=#ffffff "
          "bordercolor=#d1d1d1>\n";
  html += "<tr bgColor=#f1f1f1 align=center><td width=50 height=25 nowrap><b><font color=#555555>序号</font></b></td>\n";
  for (const auto& column : columns)
    html += "<td width=" + std::to_string(column.width) + " height=25 nowrap><b><font color=#555555>" +
            htmlEscape(column.title) + "</font></b></td>\n";
  html += "<td width=120 height=25 nowrap><b><font color=#555555>操作</font></b></td>\n";
  html += spacer(result, "<td  height=25 width=15><IMG height=25  width=15></td>");
  // The colspan adds the number column, the action column and the spacer cell.
  html += "</tr></table></td></tr>\n<tr><td align=center colspan=" + std::to_string(columns.size() + 3) +
          "><div id=child style='overflow: auto;width:expression(window.screen.width-270);"
          "height:expression(window.screen.height-460);'>";
  html += "<table border=1 border=1 cellpadding=0 cellspacing=0 bordercolordark=#ffffff bordercolor=#909090>";
  for (std::size_t r = 0; r < cells.size(); ++r) {
    std::string number = std::to_string(r + 1);
    html += "<tr><td width=50 height=25 align=center nowrap>" + number + "\n</td>";
    for (std::size_t c = 0; c < columns.size(); ++c)
      html += "<td width=" + std::to_string(columns[c].width) + " align=left>" + cells[r][c] + "</td>\n";
    // The buttons are numbered by row from 1, so B_n and D_n address the fields of row n.
    html += "<td width=120 align=center nowrap><input type=button class=button2 name=B_" + number +
            " value='保存' onclick=upd(this)>&nbsp;&nbsp;<input type=button class=button2 name=D_" + number +
            " value='删除' onclick=del(this)></td>\n";
    html += "</tr>\n";
  }
  html += "</table></div>";
  html += "</td></tr></table><p align=center><button name=ADD onclick=insert_new()>增加新行</button></div>\n";
  return html;
}

std::string Renderers::getRecordView(const std::string& sql, const std::string& table) {
  TextMap titles = db_.getFieldTitles(table);
  ResultTable result = db_.query(sql);
  std::string html;
  html += "<table border='1' cellspacing='0' cellpadding='0' bordercolordark='#ffffff' bordercolor='#d1d1d1' "
          "width='96%'>\n";
  html += "<tr><td background='images/td_bg1.jpg' height='25' width='40' align='center'><b><font "
          "color='555555'>序号</font></b></td>\n";
  html += "<td background='images/td_bg1.jpg' height='25' width='160' align='center'><b><font "
          "color='555555'>记录名称</font></b></td>\n";
  html += "<td background='images/td_bg1.jpg' height='25'><b><font color='555555'>&nbsp;记录值</font></b></td>\n";
  html += "</tr>\n";
  // Only the first data row is shown, as one line per column numbered from 0; an empty result
  // gives just the header.
  if (result.size() > 1) {
    for (std::size_t i = 0; i < result[0].size(); ++i) {
      std::string colour = i % 2 == 0 ? "#EEEEEE" : "white";
      // A missing or empty value is shown as a blank cell.
      std::string value = valueAt(result[1], i);
      html += "<tr  bgcolor='" + colour + "' onmouseout='this.style.backgroundColor=\"" + colour +
              "\"' onmouseover='this.style.backgroundColor=\"#C1DCFD\"'><td height='25' width='40' align='center'>" +
              std::to_string(i) + "\n</td>" + "<td height='25' width='160' align='center'>" +
              htmlEscape(valueOf(titles, result[0][i])) + "</td>" + "<td height='25'>&nbsp;" +
              (value.empty() ? std::string("&nbsp;") : htmlEscape(value)) + "</td>\n" + "</tr>\n";
    }
  }
  html += "</table>\n";
  return html;
}

std::string Renderers::getItemList(const ItemListRequest& request) {
  TextMap titles = db_.getFieldTitles(request.table);
  TextMap kinds = db_.getFieldTypes(request.table);
  ItemRows itemRows = readItemRows(db_, request.sql);
  const ResultTable& all = itemRows.all;
  std::vector<GridColumn> columns = describeColumns(all, titles, kinds);
  widenToValues(columns, all);
  scaleWidths(columns);
  for (auto& column : columns)
    column.summed = column.kind == "num" && !listedBetweenCommas(request.notSummed, column.name);
  // Cells and totals show four decimals for B_YS_GZLB and two for every other table.
  bool workloads = toUpper(request.table) == "B_YS_GZLB";
  int shownPlaces = workloads ? 4 : 2;
  // Totals round each value to these places, so two cells of 0.333 shown as 0.33 total 0.66, the
  // sum of the figures shown.
  auto amount = [&](const Decimal& value) { return workloads ? format4(value) : format2(value); };

  std::string html;
  html.reserve(5000);
  html += "<div id=treeDiv style='OVERFLOW: auto; WIDTH: 98%; BORDER: black 0px solid;'>";
  html += "<table border='0'>\n";
  html += "<tr><td><table border='1' cellspacing='0' cellpadding='0' bordercolordark='#ffffff' bordercolor='#909090' "
          "width='100%'>\n";
  html += "<tr align='center' ><td width='50' height='25' nowrap><b><font color='555555'>序号</font></b></td>\n";
  for (const auto& column : columns)
    html += "<td width='" + std::to_string(column.width) + "' height='25' nowrap><b><font color='555555'>" +
            htmlEscape(column.title) + "</font></b></td>\n";
  html += spacer(all, "<td  height='25' width='15'><IMG height=25  width=15></td>");
  html += "</tr></table></td></tr>\n<tr><td colspan='" + std::to_string(columns.size() + 2) +
          "'><div id=child style='overflow: auto; BORDER: black 0px solid;'>";
  html += "<table border='1' border='1' cellpadding='0' cellspacing='0' bordercolordark='#ffffff' "
          "bordercolor='#d1d1d1'>";

  const ItemLeaves& leaves = request.leaves;
  // The ln counter runs through the two leaf header rows, the item rows and the subtotal rows of
  // every block.
  int line = 0;
  for (std::size_t k = 0; k < leaves.codes.size(); ++k) {
    std::string treeType = valueAt(leaves.treeTypes, k);
    // Leaves of tree type sfee get no block at all.
    if (treeType == "sfee") continue;
    std::string code = leaves.codes[k];
    const ResultTable& items = itemRows.of(code);
    const std::vector<TextList>& keys = itemRows.keysOf(code);
    std::string count = std::to_string(dataRows(items));
    std::string first = std::to_string(line), second = std::to_string(line + 1);
    // The first header row shows the leaf's number from 1 and its path cut by shortPath.
    html += "<tr id='tdt' ln='" + first + "'><td ln='" + first + "' colspan=4 height='40'>&nbsp;<font color='#fff'>[" +
            std::to_string(k + 1) + "]</font>&nbsp;&nbsp;&nbsp;<font color='#b23744'>" +
            htmlEscape(shortPath(valueAt(leaves.paths, k))) + "</font></td>";
    html += "<tr id='tdt' ln='" + second + "'><td ln='" + second + "' colspan=3 height='25'>" +
            htmlEscape(valueAt(leaves.names, k)) + "&nbsp;(" + htmlEscape(count) + ")</td>";
    html += "<td ln='" + second + "' colspan=" + std::to_string(static_cast<int>(columns.size()) - 2) +
            " height='25'>" + leafActions(request, code, treeType) + "</td></font></tr>";
    line += 2;

    // Each leaf block sums into a copy with zeroed totals for its subtotal, while columns keeps
    // running for the grand total.
    std::vector<GridColumn> leafColumns = columns;
    for (auto& column : leafColumns) column.total = Decimal();
    for (std::size_t r = 1; r < items.size(); ++r) {
      // The keys run parallel to the data rows, so row r takes keys[r - 1].
      const TextList& key = keys[r - 1];
      std::string ln = std::to_string(line);
      // The detail link passes the row's five key values, percent-encoded, in the order ysnf,
      // yslb, ysmc, gcdm, yscs.
      html += std::string("<tr  bgcolor='") + (r % 2 ? "white" : "#f5f5f5") + "' id='tdt' ln='" + ln + "'><td ln='" +
              ln + "' width='50' height='25' align='center' nowrap>" + std::to_string(r) + "&nbsp;<a target=main href='" +
              htmlEscape(request.prefix) + "_mx.htm?ysnf=" + queryValue(valueAt(key, 0)) +
              "&yslb=" + queryValue(valueAt(key, 1)) + "&ysmc=" + queryValue(valueAt(key, 2)) +
              "&gcdm=" + queryValue(valueAt(key, 3)) + "&yscs=" + queryValue(valueAt(key, 4)) + "'>明细\n</td>";
      for (std::size_t c = 0; c < columns.size(); ++c) {
        std::string raw = valueAt(items[r], c);
        // Non-empty numeric cells are written by amount at the list's places instead of by
        // cellText.
        bool number = columns[c].kind == "num" && !raw.empty();
        html += "<td ln='" + ln + "' width='" + std::to_string(columns[c].width) + "' align='" + alignFor(columns[c]) +
                "' nowrap>" + (number ? amount(toNumber(raw)) : cellText(raw, columns[c].kind)) + "</td>\n";
      }
      html += "</tr>\n";
      ++line;
      addToTotals(leafColumns, items[r], shownPlaces);
      addToTotals(columns, items[r], shownPlaces);
    }
    // A subtotal row is added only for leaves with at least two rows.
    if (dataRows(items) >= 2) {
      std::string ln = std::to_string(line);
      html += "<tr id='tdt' ln='" + ln + "' align='right' height='25'><td ln='" + ln +
              "' align='center' width='50' nowrap>小计</td>\n";
      for (const auto& column : leafColumns)
        html += "<td ln='" + ln + "' nowrap>" + (column.total.isZero() ? std::string("&nbsp;") : amount(column.total)) +
                "</td>\n";
      html += "</tr>\n";
      ++line;
    }
  }

  // The grand total covers only the rows of the leaf blocks shown; rows of other codes and of sfee
  // leaves are never added.
  html += "<tr align='right' height='25'><td align='center' width='50' nowrap bgcolor='#FFFFFF'>合计</td>\n";
  for (const auto& column : columns)
    html += "<td width='" + std::to_string(column.width) + "' nowrap bgcolor='#FFFFFF'>" +
            (column.total.isZero() ? std::string("&nbsp;") : amount(column.total)) + "</td>\n";
  html += "</tr>\n</table></div>";
  html += "</td></tr></table></div>\n";
  return html;
}

}  // namespace qw
