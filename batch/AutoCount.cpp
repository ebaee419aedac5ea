// Batch entry: the item list of a class, the hand-entry forms and the
// multi-row grid read from an item's definition.
#include "batch/AutoCount.h"

#include <functional>

#include "quota/Definition.h"
#include "store/Renderers.h"
#include "store/TextTools.h"

namespace qw {

namespace {

// A workload of this type is a list column. If the first workload has this type, the grid is
// refused.
constexpr const char* kListWorkload = "show_list";
// Items whose tree_type is this are left out of the item list.
constexpr const char* kRateType = "rate";
// The engine takes at most 1,500 values in one IN list.
constexpr std::size_t kCodesPerStatement = 1000;

// The category list a list column of that title chooses from: its table in
// the budget database, or none.
const char* listTable(const std::string& title) {
  // Only these two exact titles have a list table. Any other list column gets a single empty
  // option.
  if (title == "材料类别") return "b_lb5";
  if (title == "供应类别") return "b_gylb";
  return nullptr;
}

struct ListItem {
  // kind is kWorkloadKind or kFeeKind. It chooses which codes' amounts are read and ends the link
  // as its jsp value.
  std::string code, label, kind;
};

// The leaves below the level-1 item "1." + gc1 of a tree, in document order.
std::vector<XmlNode> leavesOf(const XMLTools& tree, const std::string& gc1) {
  std::vector<XmlNode> leaves;
  // Without a level-1 item named "1." + gc1, the list is empty.
  XmlNode top = XMLTools::findNode(tree.root(), "node", "name", "1." + gc1);
  if (!top) return leaves;
  // Depth-first: an item with child items is walked, and an item without them is a leaf.
  std::function<void(XmlNode)> walk = [&](XmlNode parent) {
    for (XmlNode child : parent.children("node")) {
      if (child.child("node"))
        walk(child);
      else
        leaves.push_back(child);
    }
  };
  walk(top);
  return leaves;
}

std::string autoListRow(int line, const std::string& link, const ListItem& item, const std::string& amount) {
  std::string ln = std::to_string(line), next = std::to_string(line + 1);
  // link arrives as an open anchor ending in its query, and this closes the href. Each item takes
  // two rows, its own at ln and a blank one at ln + 1.
  return "<tr id='tdt' height=25 id='tdt' ln='" + ln + "'>\n<td ln='" + ln + "'>\n" + link + "' target='main'>" +
         item.label + "</a></td>\n<td align=right ln='" + ln + "'>\n" + amount + "</td>\n</tr>\n" +
         "<tr id='tdt' height='25' ln='" + next + "'>\n<td colspan=2 ln='" + next + "'>\n&nbsp;</td>\n</tr>\n";
}

}  // namespace

AutoCount::AutoCount(SQLTools& quota, SQLTools& budget)
    : quota_(quota),
      budget_(budget),
      fees_(kFeeItems, quota, budget),
      workloads_(kWorkloadItems, quota, budget) {}

YsFy& AutoCount::feeHandler() {
  // Made on first use and kept for later calls.
  if (!feeHandler_) feeHandler_.emplace(quota_, budget_);
  return *feeHandler_;
}

YsGzl& AutoCount::workloadHandler() {
  if (!workloadHandler_) workloadHandler_.emplace(quota_, budget_);
  return *workloadHandler_;
}

std::string AutoCount::getAutoList(const FieldMap& session) {
  std::string year = valueOf(session, "YSNF"), budgetName = valueOf(session, "LIST"),
              category = valueOf(session, "YSLB"), gc1 = valueOf(session, "GC1");
  std::vector<ListItem> items;
  for (XmlNode leaf : leavesOf(workloads_.tree(), gc1))
    items.push_back({XMLTools::getAttr(leaf, "dm"), htmlEscape(XMLTools::pathOf(leaf)), kWorkloadKind});
  int k = 0;
  for (XmlNode leaf : leavesOf(fees_.tree(), gc1))
    items.push_back({XMLTools::getAttr(leaf, "dm"),
                     "(" + std::to_string(++k) + ")&nbsp;&nbsp;" + htmlEscape(Renderers::shortPath(XMLTools::pathOf(leaf))),
                     kFeeKind});

  // Both maps are keyed by upper-case code, which is why each item's code is upper-cased before
  // lookup.
  TextMap treeTypes = quota_.getUpperMap("select gcdm,tree_type from b_xml");
  TextMap menuTypes = quota_.getUpperMap("select gcdm,menu_type from b_xml");
  ItemKey budget{year, category, budgetName, "", ""};
  TextList feeCodes, workloadCodes;
  for (const ListItem& item : items) (item.kind == kFeeKind ? feeCodes : workloadCodes).push_back(item.code);
  TextMap fees = bookedAmounts(kFeeItems, budget, feeCodes);
  TextMap quantities = bookedAmounts(kWorkloadItems, budget, workloadCodes);

  std::string query = "&ysmc=" + urlEncode(budgetName) + "&yslb=" + urlEncode(category) +
                      "&ysnf=" + urlEncode(year) + "&jsp=";
  std::string html =
      "<div id=treeDiv><div id=child style='overflow: auto; width:98%'>"
      "<table border='1' cellpadding='0' cellspacing='0' width=100% bordercolordark='#ffffff' bordercolor='#909090'>\n";
  int line = -1;
  for (const ListItem& item : items) {
    std::string key = toUpper(item.code);
    // A blank tree_type is treated as input, which leads to auto_insert3.htm unless the menu type
    // is multi.
    std::string treeType = trim(valueOf(treeTypes, key)).empty() ? "input" : valueOf(treeTypes, key);
    if (treeType == kRateType) continue;
    std::string page = valueOf(menuTypes, key) == "multi" ? "multiRow_insert.htm"
                       : treeType == "input"              ? "auto_insert3.htm"
                                                          : "auto_insert.htm";
    std::string link = "<a href='" + page + "?leaf=" + urlEncode(item.code) + query + item.kind;
    std::string amount = item.kind == kFeeKind ? format2Text(valueOf(fees, item.code))
                                               : format4Text(valueOf(quantities, item.code));
    html += autoListRow(++line, link, item, amount);
    ++line;
  }
  return html + "</table>\n</div></div>\n";
}

// The booked amounts of the listed codes in the budget, all revisions
// summed: one grouped statement per chunk of codes, led to the item table's
// (ysmc, gcdm) index, since the engine left to itself walks every item of
// the budget in key order. Should the engine refuse that plan, the amounts of
// the whole budget are summed instead.
TextMap AutoCount::bookedAmounts(const ItemKind& kind, const ItemKey& budget, const TextList& codes) {
  std::string sum = "select gcdm,sum(" + std::string(kind.derivedField) + ") from " + kind.table + budget.budgetWhere();
  std::string plan = std::string(" group by gcdm plan sort (") + kind.table + " index (IX_" + kind.table + "_BUDGET))";
  TextMap amounts;
  // 2,300 codes are summed in statements of 1,000, 1,000 and 300. No codes means no statement and
  // an empty map.
  for (std::size_t first = 0; first < codes.size(); first += kCodesPerStatement) {
    std::string list;
    for (std::size_t k = first; k < codes.size() && k < first + kCodesPerStatement; ++k)
      list += (list.empty() ? "" : ",") + sqlQuote(codes[k]);
    ResultTable rows = budget_.query(sum + " and gcdm in (" + list + ")" + plan);
    // A result with no rows at all, not even a header, is taken as the plan being refused. The
    // whole budget's sums are returned at once, and chunks already read are dropped.
    if (rows.empty()) return budget_.getMap(sum + " group by gcdm");
    for (std::size_t r = 1; r < rows.size(); ++r)
      if (rows[r].size() >= 2) amounts[rows[r][0]] = rows[r][1];
  }
  return amounts;
}

std::string AutoCount::inputMenu(const ItemBook& items, const std::string& code) {
  // The single input is named MYINPUT, the name countFy3's typed amount is sent under.
  return "<br><br><br><table border=1 cellspacing=0 cellpadding=0 align=center bordercolordark=#ffffff "
         "bordercolor=#9DB6E3 width=80%><tr height='25'><td colspan=2>" +
         htmlEscape(items.path(code)) + "</td></tr><tr height='25'><td>" + htmlEscape(items.label(code)) +
         "</td><td><input type='text' name='MYINPUT' size='20'></td></tr></table>";
}

std::string AutoCount::getInputFyMenu(const std::string& code) { return inputMenu(fees_, code); }

std::string AutoCount::getInputGzlMenu(const std::string& code) { return inputMenu(workloads_, code); }

GridLayout AutoCount::layoutOf(const std::string& jsp, const std::string& code) {
  GridLayout layout;
  // The workload book is used only when jsp equals kWorkloadKind; any other value reads the fee
  // book.
  std::optional<ItemBook::Loaded> definition = (jsp == kWorkloadKind ? workloads_ : fees_).definitionOf(code);
  // The resolved code becomes a table name in SQL, so anything that is not an identifier is
  // refused.
  if (!definition || !isIdentifier(definition->resolvedCode)) {
    layout.status = GridStatus::NoDefinition;
    return layout;
  }
  layout.table = definition->resolvedCode;
  XmlNode root = definition->resolved.root();
  DefinitionReader reader(root);
  layout.conditions = XMLTools::childAttrs(XMLTools::findNode(root, "node", "type", "tj"), "node", "name");
  std::vector<OutputField> outputs = reader.outputs().value_or(std::vector<OutputField>{});
  std::vector<Workload> workloads = reader.workloads().value_or(std::vector<Workload>{});
  // The first missing part decides the status: conditions, then outputs, then workloads.
  if (layout.conditions.empty()) {
    layout.status = GridStatus::NoConditions;
  } else if (outputs.empty()) {
    layout.status = GridStatus::NoOutput;
  } else if (workloads.empty() || workloads.front().type == kListWorkload) {
    // The store reads the quantity from the first workload column.
    layout.status = GridStatus::NoWorkloads;
  }
  // Any status set above ends the layout here, before price and columns are filled.
  if (layout.status != GridStatus::Ready) return layout;
  // The price is the first output field only.
  layout.price = outputs.front().name;
  for (const Workload& workload : workloads) {
    WorkloadColumn column{workload.name, workload.type == kListWorkload, {}};
    if (column.isList) {
      const char* table = listTable(workload.name);
      column.options = table ? budget_.getColumnValues(std::string("select * from ") + table) : TextList{""};
    }
    layout.workloads.push_back(std::move(column));
  }
  return layout;
}

// The quota rows of the grid: the condition columns and the price, sorted.
ResultTable AutoCount::quotaRows(const GridLayout& layout) {
  std::string fields;
  // Each column is "F" followed by md5Key of its title. The rows are sorted by the conditions in
  // order, then by the price.
  for (const std::string& title : layout.conditions) fields += "F" + md5Key(title) + ",";
  fields += "F" + md5Key(layout.price);
  return quota_.query("select " + fields + " from " + layout.table + " order by " + fields);
}

std::string AutoCount::getMultiList(const std::string& jsp, const std::string& code) {
  GridLayout layout = layoutOf(jsp, code);
  if (layout.status != GridStatus::Ready) return renderGridMessage(layout.status);
  return renderGrid(layout, {}, quotaRows(layout));
}

std::string AutoCount::getMultiList2(const std::string& jsp, const std::string& code, const std::string& ysmc,
                                     const std::string& yslb, const std::string& ysnf) {
  GridLayout layout = layoutOf(jsp, code);
  if (layout.status != GridStatus::Ready) return renderGridMessage(layout.status);
  const ItemKind& kind = jsp == kWorkloadKind ? kWorkloadItems : kFeeItems;
  // One text per stored row in yscs order, made of the condition text and the workload text joined
  // by a comma.
  TextList texts = budget_.getColumnAll("select gccs||','||gzlcs from " + std::string(kind.table) +
                                        ItemKey{ysnf, yslb, ysmc, "", ""}.budgetWhere() + " and gcdm=" +
                                        sqlQuote(code) + " order by yscs");
  std::vector<StoredGridRow> stored;
  // Starts at 1 to skip the header.
  for (std::size_t k = 1; k < texts.size(); ++k) {
    StoredGridRow pairs;
    for (const std::string& piece : split(texts[k], ',')) {
      std::string pair = trim(piece);
      std::size_t equals = pair.find('=');
      // Pieces without "=", or starting with it, are dropped. A value that itself holds a comma is
      // cut at that comma.
      if (equals != std::string::npos && equals > 0) pairs[pair.substr(0, equals)] = pair.substr(equals + 1);
    }
    stored.push_back(std::move(pairs));
  }
  return renderGrid(layout, stored, quotaRows(layout));
}

std::string AutoCount::getMultiDH(const std::string& jsp, const std::string& code) {
  GridLayout layout = layoutOf(jsp, code);
  if (layout.status != GridStatus::Ready) return renderGridMessage(layout.status);
  std::vector<TextList> values;
  for (const std::string& title : layout.conditions) {
    std::string column = "F" + md5Key(title);
    TextList distinct = quota_.getColumnValues("select distinct " + column + " from " + layout.table + " order by " +
                                               column);
    // The first value is the header and is left out.
    values.emplace_back(distinct.begin() + 1, distinct.end());
  }
  return renderNavigation(layout, values);
}

}  // namespace qw
