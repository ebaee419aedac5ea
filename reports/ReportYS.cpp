/*
 * Builds the summary and fee category reports from the fee items of b_ys_fyb and writes each one
 * as an HTML page and a workbook. The summary sums the chosen fee column for each combination of
 * level texts gc2 … gc9. Each node of the engineering tree below "1."+gc1 then gets the sum of the
 * groups that match its path. The category report sums ys_fy under each sum line's condition in
 * one statement and derives the other lines from those sums. rpA and rp2 run check first, then
 * compute, fill the template and write the page before the workbook; baseCondition restricts every
 * query to the request.
 */
#include "reports/ReportYS.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <limits>

#include "reports/ReportRender.h"
#include "store/TextTools.h"

namespace qw {

namespace {

// Summary rows are printed for levels 2 … 7; fee items carry nine levels.
constexpr int kFirstPrintedLevel = 2;
constexpr int kLastPrintedLevel = 7;
// Also the size bound of LevelGroup::levels, which is indexed by level number, so slots 0 and 1
// stay empty.
constexpr int kItemLevels = 9;

// Each request value goes through sqlQuote; an empty gylb adds no supply filter at all.
std::string baseCondition(const ReportRequest& request) {
  std::string where = " where ysnf=" + sqlQuote(request.ysnf) + " and ysmc=" + sqlQuote(request.ysmc) +
                      " and gc1=" + sqlQuote(request.gc1) + " and yslb=" + sqlQuote(request.yslb);
  // The contractor's fees are every item that is not client-supplied, also
  // the items that name no supply at all.
  if (request.gylb == "乙方") return where + " and coalesce(gylb,'')<>'甲供'";
  // Any other supply value must match exactly, so items with a null gylb are left out.
  if (!request.gylb.empty()) return where + " and gylb=" + sqlQuote(request.gylb);
  return where;
}

// The level digit before the point of a tree name ("3.铺贴" is 3); 0 when
// the name has no such digit.
int levelOf(const std::string& name) {
  // Only a single digit 1 … 9 followed by a point counts, so "10.x" or a name without a point
  // gives 0.
  if (name.size() < 2 || name[1] != '.' || name[0] < '1' || name[0] > '9') return 0;
  return name[0] - '0';
}

// Text and other non-element children do not count, so a node holding only text is a lowest item.
bool hasChildElements(XmlNode node) {
  for (XmlNode child = node.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element) return true;
  return false;
}

// The fee items of the report summed per combination of levels 2 … 9, with
// the first non-empty workload parameter text of each combination.
struct LevelGroup {
  std::array<std::string, kItemLevels + 1> levels;  // [2] … [9]
  Decimal amount;
  // Taken from the query's min over the trimmed, non-empty gzlcs texts of the group.
  std::string params;
};

// The level texts an item must carry to belong to a node: the node's own and
// those of its ancestors below the first level (which the base condition
// already fixes).
using NodePath = std::vector<std::pair<int, std::string>>;

NodePath pathOf(XmlNode node) {
  NodePath path;
  // Walks from the node up through its ancestors while they are elements named "node", stopping at
  // the first ancestor with another name.
  for (XmlNode at = node; at && std::string(at.name()) == "node"; at = at.parent()) {
    std::string name = XMLTools::getAttr(at, "name");
    int level = levelOf(name);
    // Level 1 and names without a level digit are left out; the text is kept without its level
    // prefix, as it is compared with the gc columns.
    if (level >= kFirstPrintedLevel) path.emplace_back(level, XMLTools::withoutLevel(name));
  }
  return path;
}

// A group belongs when its text at every level of the path is equal; an empty path matches every
// group.
bool belongs(const LevelGroup& group, const NodePath& path) {
  for (const auto& [level, text] : path)
    if (group.levels[static_cast<std::size_t>(level)] != text) return false;
  return true;
}

// "12.50" -> "12.5", "100.0" -> "100", "100" -> "100".
std::string withoutTrailingZeros(std::string number) {
  // Without a point there is nothing to strip, which keeps "100" from losing its zeros.
  if (number.find('.') == std::string::npos) return number;
  while (!number.empty() && number.back() == '0') number.pop_back();
  if (!number.empty() && number.back() == '.') number.pop_back();
  return number;
}

// A lowest item is priced per area when its workload parameters hold
// "面积=", per length when they hold "米=" after their first character; the
// quantity is the value that follows the marker.
void setUnitBasis(const std::string& params, SummaryRow& row) {
  static const std::string area = "面积=", metres = "米=";
  std::string text = trim(params);
  // The area marker is looked for first, so it wins when both markers appear.
  std::size_t at = text.find(area);
  std::size_t valueStart = 0;
  if (at != std::string::npos) {
    row.basis = "元/m2";
    valueStart = at + area.size();
  } else {
    at = text.find(metres);
    // Parameters with neither marker leave basis and quantity empty.
    if (at == std::string::npos) return;
    // at is a byte offset; a "米=" at the very start sets the quantity but leaves the basis empty.
    if (at > 0) row.basis = "元/m";
    valueStart = at + metres.size();
  }
  std::size_t comma = text.find(',', valueStart);
  // The value runs to the next comma or to the end: "面积=12.50,厚=3" gives basis 元/m2 and quantity
  // "12.5".
  std::string value = text.substr(valueStart, comma == std::string::npos ? std::string::npos : comma - valueStart);
  row.quantity = withoutTrailingZeros(trim(value));
}

std::vector<LevelGroup> readGroups(SQLTools& budget, const ReportRequest& request) {
  std::string levels = "gc2,gc3,gc4,gc5,gc6,gc7,gc8,gc9";
  // fymc is pasted into the SQL as a column name, which is why summary accepts only ys_fy or
  // ys_fy2.
  ResultTable rows = budget.query("select " + levels + ",sum(" + request.fymc +
                                  "),min(nullif(trim(gzlcs),'')) from b_ys_fyb" + baseCondition(request) +
                                  " group by " + levels);
  std::vector<LevelGroup> groups;
  // The loop starts at 1, so the first row of the ResultTable is skipped, and a row with fewer
  // than ten columns is dropped.
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const TextList& row = rows[r];
    if (row.size() < kItemLevels + 1) continue;
    LevelGroup group;
    for (int level = 2; level <= kItemLevels; ++level)
      group.levels[static_cast<std::size_t>(level)] = row[static_cast<std::size_t>(level - 2)];
    // Columns 0 … 7 are gc2 … gc9, column 8 is the sum and column 9 is the parameter text.
    group.amount = toNumber(row[kItemLevels - 1]);
    group.params = row[kItemLevels];
    groups.push_back(std::move(group));
  }
  return groups;
}

bool oneOfTheFeeColumns(const std::string& column) { return column == "ys_fy" || column == "ys_fy2"; }

ReportOutcome written(bool ok, const char* page) {
  // A failed write reports no page.
  return ok ? ReportOutcome{ReportStatus::Done, page} : ReportOutcome{ReportStatus::WriteFailed, ""};
}

}  // namespace

ReportRequest ReportRequest::fromForm(const FieldMap& form) {
  // Positional: YSNF→ysnf, LIST→ysmc, YSLB→yslb, GC1→gc1, FYMC→fymc, GYLB→gylb, following the
  // field order of ReportRequest.
  return {valueOf(form, "YSNF"), valueOf(form, "LIST"), valueOf(form, "YSLB"),
          valueOf(form, "GC1"),  valueOf(form, "FYMC"), valueOf(form, "GYLB")};
}

std::string reportMessage(ReportStatus status) {
  switch (status) {
    case ReportStatus::Done: return "";
    case ReportStatus::EmptyField: return kReportEmptyField;
    case ReportStatus::BadFeeColumn: return kReportBadFeeColumn;
    case ReportStatus::WriteFailed: return kReportWriteFailed;
  }
  // Reached only for a value outside the enumerators.
  return "";
}

// The tree is loaded once, so later changes to b_xml2 are not seen by this object.
ReportYS::ReportYS(SQLTools& budget) : budget_(budget) { gc_.loadTree(budget_.getXml("b_xml2", "gc")); }

ReportStatus ReportYS::check(const ReportRequest& request, bool summary) {
  // Category and supply filter may be empty.
  if (request.ysnf.empty() || request.ysmc.empty() || request.gc1.empty()) return ReportStatus::EmptyField;
  if (summary && !oneOfTheFeeColumns(request.fymc)) return ReportStatus::BadFeeColumn;
  return ReportStatus::Done;
}

SummaryReport ReportYS::summary(const ReportRequest& request) {
  SummaryReport report{request, {}, Decimal()};
  // The same guard as check, since the column name goes into the SQL.
  if (!oneOfTheFeeColumns(request.fymc)) return report;
  std::vector<LevelGroup> groups = readGroups(budget_, request);
  // The total covers every group of the query, including those that no printed row takes in.
  for (const LevelGroup& group : groups) report.total += group.amount;

  XmlNode top = XMLTools::findNode(gc_.root(), "node", "name", "1." + request.gc1);
  // Without the first-level node the report has a total but no rows.
  if (!top) return report;
  // Next outline index per level, indexed by level number.
  std::array<int, kItemLevels + 1> counters{};
  auto visit = [&](XmlNode node) {
    // Nodes without a dm attribute are not report lines.
    if (std::string(node.name()) != "node" || XMLTools::getAttr(node, "dm").empty()) return;
    std::string name = XMLTools::getAttr(node, "name");
    int level = levelOf(name);
    if (level < kFirstPrintedLevel || level > kLastPrintedLevel) return;
    NodePath path = pathOf(node);
    SummaryRow row;
    std::string params;
    // params is the first non-empty text among the matching groups, in query order.
    for (const LevelGroup& group : groups) {
      if (!belongs(group, path)) continue;
      row.amount += group.amount;
      if (params.empty()) params = group.params;
    }
    // A zero sum prints nothing and uses no outline number.
    if (row.amount.isZero()) return;
    auto index = static_cast<std::size_t>(level);
    row.level = level;
    row.label = outlineLabel(level, counters[index]);
    ++counters[index];
    // A new line at a level restarts the numbering below it: lines at levels 2, 3, 3, 2, 3 take
    // counters 0, 0, 1, 1, 0.
    for (std::size_t deeper = index + 1; deeper < counters.size(); ++deeper) counters[deeper] = 0;
    row.text = XMLTools::withoutLevel(name);
    // Only lowest items get a unit basis and quantity.
    if (!hasChildElements(node)) setUnitBasis(params, row);
    report.rows.push_back(std::move(row));
  };
  visit(top);
  // The visit order of forEachElement fixes the row order and so the outline numbers; returning
  // true keeps the walk going.
  XMLTools::forEachElement(top, std::numeric_limits<int>::max(), [&](XmlNode node, int) {
    visit(node);
    return true;
  });
  return report;
}

CategoryReport ReportYS::categories(const ReportRequest& request) {
  CategoryReport report{request, "", {}};
  ReportRequest everySupply = request;
  // The category report ignores the supply filter, so the contractor and all sums cover every
  // supply.
  everySupply.gylb.clear();
  std::string where = baseCondition(everySupply);
  // The contractor is taken from whichever item the database returns first.
  report.contractor = budget_.getValue("select first 1 yfdw3 from b_ys_fyb" + where);

  const std::vector<CategoryLine>& lines = categoryLines();
  std::string sums;
  for (const CategoryLine& line : lines) {
    if (line.kind != CategoryKind::Sum) continue;
    // Always sums ys_fy, whatever fee column the request names.
    sums += std::string(sums.empty() ? "" : ",") + "sum(case when " + line.condition + " then ys_fy end)";
  }
  ResultTable rows = budget_.query("select " + sums + " from b_ys_fyb" + where);
  // Without a data row, values is empty and every sum line is given toNumber("").
  TextList values = rows.size() > 1 ? rows[1] : TextList();

  std::vector<Decimal> byLine(lines.size());
  std::size_t column = 0;
  // Query columns are matched to sum lines in list order; the column counter advances only on sum
  // lines.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == CategoryKind::Sum) byLine[i] = toNumber(column < values.size() ? values[column++] : "");
  // Relies on a CategoryValue, less kFirstAmount, being the position of its line in categoryLines.
  auto at = [&](CategoryValue value) { return byLine[static_cast<std::size_t>(value) - kFirstAmount]; };
  Decimal direct = at(CategoryValue::Direct);
  Decimal works = direct - at(CategoryValue::Measures);
  // Example: direct 1000 and measures 100 give works 900; less labour 200, machines 50 and
  // instruments 10, materials come to 640.
  Decimal materials = works - at(CategoryValue::Labour) - at(CategoryValue::Machines) - at(CategoryValue::Instruments);
  // Computed lines are filled after every sum is in, so their place in the list does not matter.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    switch (lines[i].kind) {
      case CategoryKind::Sum: break;
      case CategoryKind::Total:
        byLine[i] = direct + at(CategoryValue::Indirect) + at(CategoryValue::Profit) + at(CategoryValue::Tax);
        break;
      case CategoryKind::Works: byLine[i] = works; break;
      case CategoryKind::Materials: byLine[i] = materials; break;
      // With auxiliary 40, the example above gives main materials of 600.
      case CategoryKind::MainMaterials: byLine[i] = materials - at(CategoryValue::Auxiliary); break;
    }
  }
  report.amounts = std::move(byLine);
  return report;
}

ReportOutcome ReportYS::rpA(const FieldMap& form, const std::string& workingDirectory) {
  ReportRequest request = ReportRequest::fromForm(form);
  ReportStatus status = check(request, true);
  if (status != ReportStatus::Done) return {status, ""};
  SummaryReport report = summary(request);
  std::string html = fillSummaryTemplate(reportTemplate(workingDirectory, kSummaryTemplate), report);
  // The && writes the workbook only after the page was written; a page failure leaves the workbook
  // unwritten.
  return written(writeReportPage(workingDirectory + "/" + kSummaryFile, html) &&
                     writeSummaryWorkbook(workingDirectory + "/" + kSummaryWorkbook, report),
                 kSummaryFile);
}

ReportOutcome ReportYS::rp2(const FieldMap& form, const std::string& workingDirectory) {
  ReportRequest request = ReportRequest::fromForm(form);
  ReportStatus status = check(request, false);
  if (status != ReportStatus::Done) return {status, ""};
  CategoryReport report = categories(request);
  std::string html = fillCategoryTemplate(reportTemplate(workingDirectory, kCategoryTemplate), report);
  // As in rpA, the workbook is written only when the page was.
  return written(writeReportPage(workingDirectory + "/" + kCategoryFile, html) &&
                     writeCategoryWorkbook(workingDirectory + "/" + kCategoryWorkbook, report),
                 kCategoryFile);
}

}  // namespace qw
