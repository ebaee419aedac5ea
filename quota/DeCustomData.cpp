// Browsing and editing the definitions and their quota data.
#include <algorithm>
#include <map>

#include "quota/DeCustom.h"
#include "quota/XmlWorkFlow.h"
#include "quota/formula.h"
#include "store/QuotaTables.h"
#include "store/Renderers.h"
#include "store/TextTools.h"

namespace qw {

// The grid's view of a quota table: its name, its column names as an empty query returns them, and
// a parallel kind per column. The first keyColumns columns are the ones used to find a grid row
// again.
struct DeCustom::EditedTable {
  std::string name;
  TextList columns;
  TextList kinds;  // "num" or "char", one per column
  std::size_t keyColumns = 0;
};

namespace {

// The first two notices fill the query form of getWhere, and the next two replace the grid of
// deSelect, when a definition has no quota table to read.
constexpr const char* kNoQuotaToEnter = "无定额，需要手工录入数据！";
constexpr const char* kNoQuotaRateToEnter = "无定额，自动计算比率费用！";
constexpr const char* kNoQuotaManualFee = "无定额，这个费用是手工录入费用。";
constexpr const char* kNoQuotaRateFee = "无定额，这个费用自动计算比率费用。";
constexpr const char* kInnerTable =
    "<table border=1 cellspacing=0 cellpadding=0 bordercolordark=#FFFFFF bordercolor=#8ab4b0 width=100%>";
// The import keeps the last four columns of a quota table (quota number,
// unit, notes) out of its primary key.
constexpr std::size_t kColumnsAfterKey = 4;

// Types without a label, including empty or unknown ones, are shown as they stand.
std::string workloadAttributeLabel(const std::string& type) {
  static const std::map<std::string, std::string> labels = {
      {"input-gzl", "输入"},      {"rate", "固定系数"},       {"count-gzl", "计算一级"}, {"sum-gzl2", "计算二级"},
      {"count-gzl2", "列表二级"}, {"count-gzl3", "列表三级"}, {"sum_b_gzl", "汇总取值"}, {"show_list", "显示列表"}};
  auto label = labels.find(type);
  return label == labels.end() ? type : label->second;
}

// An inner table of the rule summary; every cell is escaped.
std::string innerTable(const TextList& header, const std::vector<TextList>& rows) {
  // Empty cells get &nbsp; so the bordered cell is still drawn. Header titles are escaped like the
  // values.
  std::string html = std::string(kInnerTable) + "<tr align=center height=25 bgcolor=#eff3ff>";
  for (const std::string& title : header) html += "<td>" + htmlEscape(title) + "</td>";
  html += "</tr>";
  for (const TextList& row : rows) {
    html += "<tr align=center height=25>";
    for (const std::string& value : row) html += "<td>" + (value.empty() ? "&nbsp;" : htmlEscape(value)) + "</td>";
    html += "</tr>";
  }
  return html + "</table>";
}

// Each row starts with its running number: rows.size() + 1 is taken before the push, so the items
// are numbered 1, 2, 3. The cells that the callback returns are then moved in after that number.
template <typename Item, typename Cells>
std::vector<TextList> numbered(const std::vector<Item>& items, Cells cells) {
  std::vector<TextList> rows;
  for (const Item& item : items) {
    TextList row{std::to_string(rows.size() + 1)};
    for (std::string& value : cells(item)) row.push_back(std::move(value));
    rows.push_back(std::move(row));
  }
  return rows;
}

// The numbered rows of the rule summary: a label and its content (HTML).
class Summary {
 public:
  // count_ is incremented before use, so the first row shows 1. The label is escaped, but html
  // goes in as given, so callers must escape their own content; innerTable does this for its
  // cells.
  void add(const std::string& label, const std::string& html) {
    html_ += "<tr><td width='50' height='25' align='center'>" + std::to_string(++count_) + "</td>\n" +
             "<td nowrap>" + htmlEscape(label) + "</td>\n" + "<td align='left'>&nbsp;&nbsp;" + html + "</td></tr>\n";
  }
  std::string table() const {
    return "<table border='1' cellspacing='0' cellpadding='0' bordercolordark='#ffffff' bordercolor='#8ab4b0' "
           "width='95%'><tr align=center height=25 bgcolor=#eff3ff><td>序号</td><td>定制项目</td><td>定制内容</td></tr>\n" +
           html_ + "</table>";
  }

 private:
  std::string html_;
  int count_ = 0;
};

// Any part the definition lacks falls back to an empty list or a default step. The summary then
// still lists every heading, with an empty table beneath it.
void addBaseRules(Summary& summary, const DefinitionReader& definition) {
  std::vector<TableField> fields = definition.tableFields().value_or(std::vector<TableField>{});
  summary.add("数据定义", innerTable({"序号", "字段名称", "字段类型"}, numbered(fields, [](const TableField& f) {
                                      return TextList{f.name, f.type == "char" ? "文本" : "数字"};
                                    })));
  std::string inputs;
  for (const InputField& input : definition.inputs().value_or(std::vector<InputField>{}))
    inputs += htmlEscape(input.name) + " (" + (input.menu == "select-one" ? "下拉菜单" : "输入文本") + ") ";
  summary.add("输入参数", inputs);

  // Body 1 of the formula is read as the query step and body 2 as the rule step.
  XmlNode formula = definition.formula();
  QueryStep query = DefinitionReader::queryStep(DefinitionReader::stepBody(formula, 1)).value_or(QueryStep{});
  RuleStep rule = DefinitionReader::ruleStep(DefinitionReader::stepBody(formula, 2)).value_or(RuleStep{});
  summary.add("查询条件", innerTable({"序号", "查询条件", "比较运算符"}, numbered(query.conditions, [](const QueryCondition& c) {
                                      return TextList{c.name, c.comparison};
                                    })));
  summary.add("查询结果", innerTable({"序号", "结果字段", "结果个数"}, numbered(query.results, [](const QueryResultField& r) {
                                      return TextList{r.name, r.resultNum};
                                    })));
  std::string outputs;
  for (const OutputField& output : definition.outputs().value_or(std::vector<OutputField>{}))
    outputs += htmlEscape(output.name) + " ";
  summary.add("计算结果", outputs);
  summary.add("公式描述", htmlEscape(rule.formulaDescription));
  summary.add("公式类别", htmlEscape(formulaTypeLabel(rule.formulaType)));
  summary.add("公式参数", innerTable({"序号", "公式参数", "参数来源"}, numbered(rule.parms, [](const FormulaParm& p) {
                                      return TextList{p.name, p.source == "input" ? "输入" : "查询"};
                                    })));
  summary.add("补充参数", innerTable({"序号", "补充参数名", "补充参数值"},
                                     numbered(rule.supplementary, [](const SupplementaryParm& p) {
                                       return TextList{p.name, p.value};
                                     })));
  std::vector<SpecialCondition> conditions = definition.specialConditions().value_or(std::vector<SpecialCondition>{});
  summary.add("特殊条件",
              innerTable({"序号", "特殊条件名", "特殊条件值", "操作符", "单值(系数)", "多值值(A|1|B|2)"},
                         numbered(conditions, [](const SpecialCondition& c) {
                           return TextList{c.name, c.whereValue, c.sign, c.signValue, c.mutiValue};
                         })));
}

// The workloads of a definition; a clone of summed workloads keeps them in
// its "get_sum" element.
std::vector<Workload> summaryWorkloads(const DefinitionReader& definition) {
  // A clone's own workloads come first, and the summed ones from each "node" child of its get_sum
  // element are appended after them. Definitions that are not clones return their workloads
  // unchanged.
  std::vector<Workload> workloads = definition.workloads().value_or(std::vector<Workload>{});
  if (definition.treeType() != kTreeClone) return workloads;
  XmlNode summed = XMLTools::findNode(definition.root(), "node", "type", "get_sum");
  for (XmlNode row : summed.children("node"))
    workloads.push_back({XMLTools::getAttr(row, "type"), XMLTools::getAttr(row, "name"),
                         XMLTools::getAttr(row, "default-value"), XMLTools::getAttr(row, "min-value"),
                         XMLTools::getAttr(row, "jsff"), XMLTools::getAttr(row, "sum")});
  return workloads;
}

std::string workloadTable(const std::vector<Workload>& workloads) {
  std::vector<TextList> rows;
  // The column order here must match the header titles passed to innerTable below.
  for (const Workload& w : workloads)
    rows.push_back({w.name, workloadAttributeLabel(w.type), w.jsff, w.defaultValue, w.minValue, w.sum});
  return innerTable({"工作量名称", "工作量属性", "计算方法", "工作量默认值", "工作量最小值", "汇总"}, rows);
}

// The text is inserted unescaped; every caller passes one of the constant notices.
std::string noticeRow(const char* text) {
  return std::string("<tr><td height='25' align='center' bgcolor=#f8f7e2>") + text + "</td></tr>";
}

// The row number becomes part of the form field names. It must be 1 to 6 ASCII digits, so "12"
// passes, while "", "-1", "1a" and "1234567" fail.
bool isRowNumber(const std::string& row) {
  return !row.empty() && row.size() <= 6 && std::all_of(row.begin(), row.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A column equal to a value as the grid read it; an empty value matches an
// empty or missing one.
std::string columnMatch(const std::string& column, const std::string& kind, const std::string& value) {
  // For an empty read value, a number column PRICE gives "PRICE is null" and a text column NAME
  // gives "(NAME='' or NAME is null)". For a read value of 3, a number column gives "PRICE="
  // followed by the sqlNumber form.
  if (value.empty()) return kind == "num" ? column + " is null" : "(" + column + "='' or " + column + " is null)";
  return column + "=" + (kind == "num" ? sqlNumber(value) : sqlQuote(value));
}

// An empty entry is stored as null in a number column but as a quoted empty string in a text
// column.
std::string columnValue(const std::string& kind, const std::string& value) {
  if (kind != "num") return sqlQuote(value);
  return value.empty() ? "null" : sqlNumber(value);
}

}  // namespace

// No filter, so every definition row of b_xml can appear.
std::string DeCustom::optionALL() { return definitionSelect(""); }

// The filter is appended after "where 1=1", so it must start with " and".
std::string DeCustom::optionBase() { return definitionSelect(" and tree_type='base'"); }

// Row 0 of the result is skipped as the header. Rows with fewer than two cells are ignored. For a
// duplicate gcdm, emplace keeps the first path. Tree leaves without a definition row get no
// option.
std::string DeCustom::definitionSelect(const std::string& filter) {
  // One reading of the definitions serves every leaf: item code -> path.
  ResultTable rows = quota_.query("select gcdm,gc_all from b_xml where 1=1" + filter);
  TextMap paths;
  for (std::size_t r = 1; r < rows.size(); ++r)
    if (rows[r].size() >= 2) paths.emplace(rows[r][0], rows[r][1]);

  // The leading empty option lets the page show nothing selected. change() is the page's handler
  // for a new selection.
  std::string html = "<select name=tableName size=10 onchange=change() ><option></option>";
  auto addLeaves = [&](const XMLTools& tree, const std::string& prefix) {
    tree.forEachLeaf([&](XmlNode leaf) {
      std::string code = XMLTools::getAttr(leaf, "dm");
      auto path = paths.find(code);
      if (path == paths.end()) return;
      html += optionTag(definitionCode(prefix, code), path->second);
    });
  };
  // The engineering tree is walked before the workload tree, which gives DJ options first, then GZ
  // options.
  addLeaves(gcTree_, "DJ");
  addLeaves(ztTree_, "GZ");
  return html + "</select>";
}

// An empty string means no definition row has that filename; getWhere and deSelect treat it as
// having no quota.
std::string DeCustom::treeType(const std::string& code) {
  return quota_.getValue("select tree_type from b_xml where filename=" + sqlQuote(code));
}

// A clone's reference is given the GZ prefix when the workload tree holds it, and DJ otherwise.
// For example, a clone of item 0101 that only the engineering tree knows is read from DJ plus
// 0101, in definitionCode's form.
std::string DeCustom::tableCode(const std::string& code, const XMLTools& xml) const {
  DefinitionReader definition(xml.root());
  if (definition.treeType() != kTreeClone) return code;
  return definitionCode(ztTree_.findItem(definition.clone()) ? "GZ" : "DJ", definition.clone());
}

bool DeCustom::isQuotaTable(const std::string& code) {
  return (startsWith(code, "DJ") || startsWith(code, "GZ")) && QuotaTables(quota_).isQuotaTable(code);
}

// The engineering tree is tried first; the workload tree is used only when that path is empty.
std::string DeCustom::itemLabel(const std::string& itemCode) const {
  std::string path = gcTree_.treePath(itemCode);
  return path.empty() ? ztTree_.treePath(itemCode) : path;
}

// Returns an empty string when the definition XML does not load. The rule rows depend on
// tree_type; every other type gets only the description, menu and workload rows.
std::string DeCustom::selectDe(const FieldMap& form) {
  std::string code = valueOf(form, "tableName");
  XMLTools xml;
  if (!xml.loadTree(quota_.getXml("b_xml", code))) return "";
  DefinitionReader definition(xml.root());
  std::string type = definition.treeType();
  Summary summary;
  summary.add("定额描述", htmlEscape(definition.description().value_or("")));
  std::string menu = quota_.getValue("select menu_type from b_xml where filename=" + sqlQuote(code));
  // The stored value "singe" is compared as it stands; any other menu value shows an empty cell.
  summary.add("菜单类型", menu == "singe" ? "单行" : menu == "multi" ? "多行" : "");
  if (type == kTreeRate) {
    summary.add("比率费用", "");
    std::string fees;
    // gcdms is a comma list; each piece is trimmed, and empty pieces such as the one after a
    // trailing comma are skipped.
    for (const std::string& fee : split(definition.gcdms(), ','))
      if (!trim(fee).empty()) fees += htmlEscape(itemLabel(trim(fee))) + "<br>";
    summary.add("相加费用", fees);
    summary.add("高级条件", htmlEscape(definition.sqlWhere()));
  } else if (type == kTreeBase) {
    addBaseRules(summary, definition);
  } else if (type == kTreeClone) {
    summary.add("引用费用", htmlEscape(itemLabel(definition.clone())));
  }
  summary.add("工作量定义", workloadTable(summaryWorkloads(definition)));
  return summary.table();
}

// The code is resolved in three steps: the tree type, then the code's own definition to follow a
// clone to its reference, then the reference's definition for its fields. Any failed step yields
// the single notice row instead of a form.
std::string DeCustom::getWhere(const FieldMap& form) {
  std::string code = valueOf(form, "tableName");
  std::string type = treeType(code);
  if (type.empty()) return noticeRow(kNoQuotaToEnter);
  if (type == kTreeRate) return noticeRow(kNoQuotaRateToEnter);
  XMLTools own;
  if (!own.loadTree(quota_.getXml("b_xml", code))) return noticeRow(kNoQuotaToEnter);
  std::string table = tableCode(code, own);
  XMLTools xml;
  if (!xml.loadTree(quota_.getXml("b_xml", table))) return noticeRow(kNoQuotaToEnter);

  // The hidden field carries the resolved table code, not the code that was chosen, so the later
  // query reads the referenced table.
  std::string html = "<input type='hidden' name='tableName' value='" + htmlEscape(table) + "'>";
  XmlWorkFlow engine(quota_, budget_);
  int k = 0;
  for (const TableField& field : DefinitionReader(xml.root()).tableFields().value_or(std::vector<TableField>{})) {
    // Only fields whose b_de_dic row has a non-empty list get a select; others are left off the
    // form.
    if (quota_.getValue("select list from b_de_dic where name=" + sqlQuote(field.name)).empty()) continue;
    TextList values = engine.columnValues(table, field.name);
    // std::unique drops only adjacent repeats, so the list is deduplicated only as far as
    // columnValues returns equal values together.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    // k counts only the fields that are shown, so the pairs IN1/HD1, IN2/HD2 stay consecutive
    // whatever fields are skipped.
    std::string number = std::to_string(++k);
    html += "<tr height='25'><td width='50%' bgcolor=#eff3ff>" + htmlEscape(field.name) +
            "</td><td bgcolor=#f8f7e2><select size='1' name='IN" + number + "'><option></option>";
    for (const std::string& value : values) html += optionTag(value, value);
    html += "</select><input type='hidden' name='HD" + number + "' value='" + htmlEscape(field.name) + "'></td></tr>";
  }
  return html;
}

// The clone resolution and failure notices match getWhere. The statement is also returned, so the
// page's export can run the same query.
QuotaSelection DeCustom::deSelect(const FieldMap& form) {
  std::string code = valueOf(form, "tableName");
  std::string type = treeType(code);
  if (type.empty()) return {kNoQuotaManualFee, ""};
  if (type == kTreeRate) return {kNoQuotaRateFee, ""};
  XMLTools own;
  if (!own.loadTree(quota_.getXml("b_xml", code))) return {kNoQuotaManualFee, ""};
  std::string table = tableCode(code, own);
  XMLTools xml;
  // The resolved table must both be a quota table and have a loadable definition before its name
  // is placed in the query.
  if (!isQuotaTable(table) || !xml.loadTree(quota_.getXml("b_xml", table))) return {kNoQuotaManualFee, ""};

  std::vector<TableField> fields = DefinitionReader(xml.root()).tableFields().value_or(std::vector<TableField>{});
  auto isField = [&](const std::string& name) {
    return std::any_of(fields.begin(), fields.end(), [&](const TableField& f) { return f.name == name; });
  };
  std::string where, order;
  // Only non-empty inputs named after a field of the definition become conditions. Names come from
  // quotaColumn, and values are quoted text.
  for (const auto& [name, value] : XmlWorkFlow::collectInputs(form))
    if (!value.empty() && isField(name)) where += (where.empty() ? " where " : " and ") + quotaColumn(name) + "=" + sqlQuote(value);
  // Rows are sorted by every field, in the definition's order.
  for (const TableField& field : fields) order += (order.empty() ? " order by " : ",") + quotaColumn(field.name);
  std::string sql = "select * from " + table + where + order;
  return {Renderers(quota_).getGrid(sql, table, ""), sql};
}

std::string DeCustom::deEdit(const FieldMap& form) {
  std::string code = valueOf(form, "tableName");
  // A name that is not a quota table gets an empty page rather than a grid.
  return isQuotaTable(code) ? Renderers(quota_).getEditGrid(code) : "";
}

// The column names are later placed unquoted in SQL, so any name that is not an identifier rejects
// the whole table. Kinds are looked up by upper-case column name, and anything not reported as
// "num" is treated as text.
std::optional<DeCustom::EditedTable> DeCustom::editedTable(const FieldMap& form) {
  EditedTable table;
  table.name = valueOf(form, "tableName");
  if (!isQuotaTable(table.name)) return std::nullopt;
  ResultTable header = quota_.query("select * from " + table.name + " where 1=0");
  if (header.empty() || header[0].empty()) return std::nullopt;
  TextMap kinds = quota_.getFieldTypes(table.name);
  for (const std::string& column : header[0]) {
    if (!isIdentifier(column)) return std::nullopt;
    table.columns.push_back(column);
    table.kinds.push_back(valueOf(kinds, toUpper(column)) == "num" ? "num" : "char");
  }
  std::size_t count = table.columns.size();
  // With 7 columns, keyColumns is 7 − 4 = 3. With 4 or fewer columns, every column is a key
  // column.
  table.keyColumns = count > kColumnsAfterKey ? count - kColumnsAfterKey : count;
  return table;
}

namespace {

// The values of one grid row: "V" (entered) or "H" (as read) + column + "_"
// + row. Read is false when the row carries no read values (a new row).
struct GridValues {
  TextList entered;
  TextList read;
  bool wasRead = false;
};

// Column c of row r is read from "V<c>_<r>" (entered) and "H<c>_<r>" (as read); for example,
// column 2 of row 5 uses V2_5 and H2_5. One H field is enough to make wasRead true, and a missing
// H field reads as empty.
GridValues gridValues(const FieldMap& form, std::size_t columns, const std::string& row) {
  GridValues values;
  for (std::size_t c = 0; c < columns; ++c) {
    std::string suffix = std::to_string(c) + "_" + row;
    values.entered.push_back(valueOf(form, "V" + suffix));
    auto read = form.find("H" + suffix);
    values.wasRead = values.wasRead || read != form.end();
    values.read.push_back(read == form.end() ? "" : read->second);
  }
  return values;
}

// The row is found again by the key columns as the grid read them.
std::string keyCondition(const TextList& columns, const TextList& kinds, std::size_t keyColumns,
                                 const TextList& read) {
  std::string condition;
  for (std::size_t c = 0; c < keyColumns; ++c)
    condition += (c ? " and " : "") + columnMatch(columns[c], kinds[c], read[c]);
  return condition;
}

}  // namespace

// A read row gives a delete of the old row followed by an insert of every column in header order.
// Each statement is passed an expected count of 1. A new row gives only the insert.
bool DeCustom::update(const FieldMap& form, const std::string& row) {
  if (!isRowNumber(row)) return false;
  std::optional<EditedTable> table = editedTable(form);
  if (!table) return false;
  GridValues values = gridValues(form, table->columns.size(), row);
  std::vector<SQLTools::CountedStatement> statements;
  if (values.wasRead)
    statements.push_back({"delete from " + table->name + " where " +
                              keyCondition(table->columns, table->kinds, table->keyColumns, values.read),
                          1});
  std::string names, entered;
  for (std::size_t c = 0; c < table->columns.size(); ++c) {
    names += (c ? "," : "") + table->columns[c];
    entered += (c ? "," : "") + columnValue(table->kinds[c], values.entered[c]);
  }
  statements.push_back({"insert into " + table->name + " (" + names + ") values (" + entered + ")", 1});
  return quota_.executeCounted(statements);
}

// A row with no read values cannot be found in the table, so it is refused before any SQL is
// built.
bool DeCustom::del(const FieldMap& form, const std::string& row) {
  if (!isRowNumber(row)) return false;
  std::optional<EditedTable> table = editedTable(form);
  if (!table) return false;
  GridValues values = gridValues(form, table->columns.size(), row);
  if (!values.wasRead) return false;
  return quota_.executeCounted(
      {{"delete from " + table->name + " where " +
            keyCondition(table->columns, table->kinds, table->keyColumns, values.read),
        1}});
}

// The code goes unquoted into DROP TABLE, so it must be an identifier with a DJ or GZ prefix. A
// result larger than 1 means at least one row beyond the header. Returns false when there is
// nothing to delete.
bool DeCustom::deDrop(const std::string& code) {
  if (!isIdentifier(code) || !(startsWith(code, "DJ") || startsWith(code, "GZ"))) return false;
  TextList statements;
  if (quota_.query("select filename from b_xml where filename=" + sqlQuote(code)).size() > 1)
    statements.push_back("delete from b_xml where filename=" + sqlQuote(code));
  // An empty or "0" count leaves the dictionary rows and the table untouched.
  std::string described = quota_.getValue("select count(*) from B_DATA_DIC2 where TABLE_NAME=" + sqlQuote(code));
  if (!described.empty() && described != "0") {
    statements.push_back("delete from B_DATA_DIC2 where TABLE_NAME=" + sqlQuote(code));
    // A table the dictionary still describes may be gone already.
    if (isQuotaTable(code)) statements.push_back("DROP TABLE " + code);
  }
  return !statements.empty() && quota_.executeBatch(statements);
}

}  // namespace qw
