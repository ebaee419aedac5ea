/*
 * Turns a Definition into its XML document and stores it together with its b_xml row.
 * buildDocument writes the root attributes, the workload group and the content element. For base
 * definitions it goes on with inputs and outputs, special conditions, the table fields and the two
 * formula steps, and Definition.cpp reads these back by the same type attributes. save gathers the
 * statements in a fixed order: field-flag inserts, the delete of the old row, the insert of the
 * new row, and then the caller's follow-up statements. It passes them to one executeBatch call
 * along with the built document.
 */
#include "quota/DefinitionWriter.h"

#include <set>

#include "store/TextTools.h"

namespace qw {

namespace {

constexpr const char* kMultiValueSign = "多值乘法";

// Every group and row element is named "node"; its type and name attributes say what it is.
XmlNode element(XmlNode parent, const std::string& type, const std::string& name) {
  XmlNode node = XMLTools::appendNode(parent, "node");
  XMLTools::setAttr(node, "type", type);
  XMLTools::setAttr(node, "name", name);
  return node;
}

// The type written for a query or result field comes from the table fields, matched by trimmed
// name. A name with no table field gets an empty type, and the type stored on the condition itself
// is not used.
std::string fieldType(const Definition& definition, const std::string& name) {
  for (const TableField& field : definition.tableFields)
    if (trim(field.name) == name) return field.type;
  return "";
}

void appendWorkloads(XmlNode group, const std::vector<Workload>& workloads) {
  for (const Workload& workload : workloads) {
    XmlNode row = element(group, workload.type, workload.name);
    XMLTools::setAttr(row, "default-value", workload.defaultValue);
    XMLTools::setAttr(row, "min-value", workload.minValue);
    // tree-dm is always written empty.
    XMLTools::setAttr(row, "tree-dm", "");
    XMLTools::setAttr(row, "jsff", workload.jsff);
    XMLTools::setAttr(row, "sum", workload.sum);
  }
}

XmlNode appendWorkloadGroup(XmlNode root, const Definition& definition) {
  // A summed clone puts its workloads under a get_sum group and returns an empty gzl group after
  // it. A reader's workloads() therefore finds no rows for it.
  if (definition.treeType == kTreeClone && definition.sumWorkloads) {
    appendWorkloads(element(root, "get_sum", "汇总工作量"), definition.workloads);
    return element(root, "gzl", "工作量");
  }
  XmlNode group = element(root, "gzl", "工作量");
  appendWorkloads(group, definition.workloads);
  return group;
}

void appendFields(XmlNode root, XmlNode workloadGroup, const Definition& definition) {
  XmlNode inputs = element(root, "input", "输入项");
  for (const InputField& field : definition.inputs) {
    XmlNode input = element(inputs, field.type, field.name);
    XMLTools::setAttr(input, "menu", field.menu);
    // A summing input is copied whole into the workload group, menu attribute included, and then
    // retyped as get_sum with the fixed name.
    if (!field.sumWorkload) continue;
    XmlNode copy = workloadGroup.append_copy(input);
    XMLTools::setAttr(copy, "type", "get_sum");
    XMLTools::setAttr(copy, "name", "汇总工作量");
  }
  XmlNode outputs = element(root, "output", "输出项");
  for (const OutputField& field : definition.outputs) element(outputs, field.type, field.name);
}

void appendSpecialConditions(XmlNode root, const Definition& definition) {
  XmlNode group = element(root, "where", "特殊条件");
  for (const SpecialCondition& condition : definition.specialConditions) {
    XmlNode row = XMLTools::appendNode(group, "node");
    XMLTools::setAttr(row, "sign", condition.sign);
    XMLTools::setAttr(row, "name", condition.name);
    // muti-value is written only for the multi-value sign, so readers get an empty string for
    // every other sign.
    if (condition.sign == kMultiValueSign) XMLTools::setAttr(row, "muti-value", condition.mutiValue);
    XMLTools::setAttr(row, "sign-value", condition.signValue);
    XMLTools::setAttr(row, "where-value", condition.whereValue);
  }
}

void appendTable(XmlNode root, const Definition& definition) {
  XmlNode fields = element(element(root, "table", "定额表"), "field", "定额字段");
  for (const TableField& field : definition.tableFields) {
    // Names are trimmed here as in fieldType and fieldFlagInserts, so all three agree on which
    // field is meant.
    XmlNode row = element(fields, field.type, trim(field.name));
    XMLTools::setAttr(row, "isList", field.isList);
  }
}

void appendQueryStep(XmlNode formula, const Definition& definition) {
  XmlNode step = element(formula, "step", "计算步骤一: 查询定额表");
  // These step numbers are the ones stepBody and hasStep look up: 1 for the query and 2 for the
  // rule.
  XMLTools::setAttr(step, "step", "1");
  XmlNode select = element(step, "select", "查询定额表");
  XmlNode conditions = element(select, "tj", "查询条件");
  for (const QueryCondition& condition : definition.query.conditions) {
    XmlNode row = XMLTools::appendNode(conditions, "node");
    XMLTools::setAttr(row, "type", fieldType(definition, condition.name));
    XMLTools::setAttr(row, "bool", condition.comparison);
    XMLTools::setAttr(row, "name", condition.name);
  }
  XmlNode results = element(select, "select-result", "查询结果");
  for (const QueryResultField& result : definition.query.results) {
    XmlNode row = element(results, fieldType(definition, result.name), result.name);
    XMLTools::setAttr(row, "result_num", result.resultNum);
  }
}

void appendRuleStep(XmlNode formula, const Definition& definition) {
  const RuleStep& rule = definition.rule;
  XmlNode step = element(formula, "step", "计算步骤二: 公式计算");
  XMLTools::setAttr(step, "step", "2");
  XmlNode body = element(step, "rule", "计算公式");
  XmlNode parms = element(body, "formula-parm", "公式参数");
  for (const FormulaParm& parm : rule.parms) {
    XmlNode row = XMLTools::appendNode(parms, "node");
    XMLTools::setAttr(row, "source", parm.source);
    XMLTools::setAttr(row, "name", parm.name);
    XMLTools::setAttr(row, "parm_num", parm.parmNum);
  }
  XmlNode supplementary = element(body, "formula-parm2", "补充公式参数");
  for (const SupplementaryParm& parm : rule.supplementary) {
    XmlNode row = XMLTools::appendNode(supplementary, "node");
    XMLTools::setAttr(row, "value", parm.value);
    XMLTools::setAttr(row, "name", parm.name);
    XMLTools::setAttr(row, "parm_num", parm.parmNum);
  }
  XmlNode result = XMLTools::appendNode(element(body, "count-result", "计算结果"), "node");
  XMLTools::setAttr(result, "name", rule.countResult.name);
  XMLTools::setAttr(result, "type", fieldType(definition, rule.countResult.name));
  // The description goes into the name attribute and the formula number into formula-type, the two
  // attributes ruleStep reads back.
  XmlNode type = element(body, "formula-type", rule.formulaDescription);
  XMLTools::setAttr(type, "formula-type", rule.formulaType);
}


}  // namespace

std::string DefinitionWriter::buildDocument(const Definition& definition) {
  XMLTools xml;
  xml.loadXml("<tree></tree>");
  XmlNode root = xml.root();
  XMLTools::setAttr(root, "tree-type", definition.treeType);
  // The clone and rate attributes are written only for their own tree type.
  if (definition.treeType == kTreeClone) XMLTools::setAttr(root, "clone", definition.clone);
  if (definition.treeType == kTreeRate) {
    XMLTools::setAttr(root, "gcdms", definition.gcdms);
    XMLTools::setAttr(root, "sql_where", definition.sqlWhere);
  }
  XmlNode workloads = appendWorkloadGroup(root, definition);
  element(root, "content", definition.description);
  // Documents that are not base end after the workload group and the content element.
  if (definition.treeType != kTreeBase) return xml.serialise();
  // appendFields needs the workload group so that summing inputs can join it.
  appendFields(root, workloads, definition);
  appendSpecialConditions(root, definition);
  appendTable(root, definition);
  XmlNode formula = element(root, "formula", "公式定义");
  appendQueryStep(formula, definition);
  appendRuleStep(formula, definition);
  return xml.serialise();
}

std::string DefinitionWriter::sumFields(const Definition& definition) {
  std::string text;
  if (definition.treeType == kTreeRate) {
    // Rate layout: gcdms "A,B", condition "W" and one workload n/j/t/d give "^A,B@^W@^n|^j|^t|^d".
    text = "^" + definition.gcdms + "@^" + definition.sqlWhere;
    for (const Workload& workload : definition.workloads)
      text += "@^" + workload.name + "|^" + workload.jsff + "|^" + workload.type + "|^" + workload.defaultValue;
    return text;
  }
  for (const Workload& workload : definition.workloads)
    if (workload.sum == "Yes") text += workload.name + "|";
  return text;
}

TextList DefinitionWriter::fieldFlagInserts(const std::vector<TableField>& fields) {
  TextList inserts;
  std::set<std::string> seen;
  for (const TableField& field : fields) {
    std::string name = trim(field.name);
    // Names that repeat after trimming are handled once, using the first field's type and list
    // flag.
    if (!seen.insert(name).second) continue;
    ResultTable known = quota_.query("select name from b_de_dic where name=" + sqlQuote(name));
    // When the lookup returns more than one row, no insert is made for that name.
    if (known.size() > 1) continue;
    inserts.push_back("insert into b_de_dic values (" + sqlQuote(name) + "," + sqlQuote(field.type) + "," +
                      sqlQuote(field.isList) + ")");
  }
  return inserts;
}

bool DefinitionWriter::save(const DefinitionRow& row, const Definition& definition, const TextList& followUp) {
  TextList statements;
  // Only base definitions record field flags, and these statements come first in the batch.
  if (definition.treeType == kTreeBase) statements = fieldFlagInserts(definition.tableFields);
  ResultTable existing = quota_.query("select filename from b_xml where filename=" + sqlQuote(row.code));
  // The delete is added only when the lookup returns more than one row.
  if (existing.size() > 1) statements.push_back("delete from b_xml where filename=" + sqlQuote(row.code));
  std::string values = sqlQuote(row.code) + "," + sqlQuote(row.gcAll) + "," + sqlQuote(row.bz) + "," +
                       sqlQuote(sumFields(definition)) + "," + sqlQuote(row.gcdm) + "," + sqlQuote(definition.treeType);
  // Rate rows are inserted without menu_type; every other type stores row.menuType.
  if (definition.treeType == kTreeRate)
    statements.push_back("insert into b_xml (filename,gc_all,bz,sum_fields,gcdm,tree_type) values (" + values + ")");
  else
    statements.push_back("insert into b_xml (filename,gc_all,bz,sum_fields,gcdm,tree_type,menu_type) values (" +
                         values + "," + sqlQuote(row.menuType) + ")");
  // The follow-up statements run after the delete and the insert of the row.
  statements.insert(statements.end(), followUp.begin(), followUp.end());
  // The row, its document, the list flags of its fields and the follow-up
  // statements are stored together, so a failure keeps the previous
  // definition whole.
  return quota_.executeBatch(statements, {{"b_xml", row.code, buildDocument(definition)}});
}

}  // namespace qw
