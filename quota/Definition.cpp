/*
 * Reads a quota definition's XML document back into the structs that the writer fills, and checks
 * whether a stored document can be read at all. Each group reader finds the first "node" element
 * whose type attribute names the group, anywhere below the root. It then turns that element's
 * direct "node" children into one struct each, with every attribute read as a string. A missing
 * group yields no value; a group that is present but has no children yields an empty list.
 * isReadableDefinition parses the text, limits its depth, and then applies the checks of its tree
 * type.
 */
#include "quota/Definition.h"

namespace qw {

namespace {

std::string attr(XmlNode element, const char* name) { return XMLTools::getAttr(element, name); }

// The search tries start itself first and then its descendants in document order, so the first
// match wins. For example, group("formula-type") finds the element nested inside the rule step.
XmlNode typed(XmlNode start, const std::string& type) { return XMLTools::findNode(start, "node", "type", type); }

template <typename Item, typename Read>
std::optional<std::vector<Item>> children(XmlNode parent, Read read) {
  // No parent means the group is absent, so the caller gets nullopt rather than an empty list.
  if (!parent) return std::nullopt;
  std::vector<Item> items;
  // Only direct "node" children count; deeper elements and elements with other names are ignored.
  for (XmlNode child : parent.children("node")) items.push_back(read(child));
  return items;
}

Workload readWorkload(XmlNode row) {
  // Missing attributes read as empty strings, so reading a row never fails.
  return {attr(row, "type"), attr(row, "name"), attr(row, "default-value"), attr(row, "min-value"),
          attr(row, "jsff"), attr(row, "sum")};
}

}  // namespace

std::string DefinitionReader::treeType() const { return attr(root_, "tree-type"); }
std::string DefinitionReader::clone() const { return attr(root_, "clone"); }
std::string DefinitionReader::gcdms() const { return attr(root_, "gcdms"); }
std::string DefinitionReader::sqlWhere() const { return attr(root_, "sql_where"); }

XmlNode DefinitionReader::group(const std::string& type) const { return typed(root_, type); }

std::optional<std::string> DefinitionReader::description() const {
  XmlNode content = group("content");
  if (!content) return std::nullopt;
  return attr(content, "name");
}

std::optional<std::string> DefinitionReader::formulaDescription() const {
  XmlNode type = group("formula-type");
  if (!type) return std::nullopt;
  return attr(type, "name");
}

std::optional<std::vector<Workload>> DefinitionReader::workloads() const {
  return children<Workload>(group("gzl"), readWorkload);
}

std::optional<std::vector<InputField>> DefinitionReader::inputs() const {
  return children<InputField>(group("input"), [](XmlNode field) {
    return InputField{attr(field, "type"), attr(field, "name"), attr(field, "menu")};
  });
}

std::optional<std::vector<OutputField>> DefinitionReader::outputs() const {
  return children<OutputField>(group("output"),
                               [](XmlNode field) { return OutputField{attr(field, "type"), attr(field, "name")}; });
}

std::optional<std::vector<SpecialCondition>> DefinitionReader::specialConditions() const {
  return children<SpecialCondition>(group("where"), [](XmlNode condition) {
    return SpecialCondition{attr(condition, "sign"), attr(condition, "name"), attr(condition, "muti-value"),
                            attr(condition, "sign-value"), attr(condition, "where-value")};
  });
}

std::optional<std::vector<TableField>> DefinitionReader::tableFields() const {
  return children<TableField>(group("field"), [](XmlNode field) {
    return TableField{attr(field, "type"), attr(field, "name"), attr(field, "isList")};
  });
}

XmlNode DefinitionReader::formula() const { return group("formula"); }

// The step is found by its "step" attribute anywhere below formula. The writer puts "1" on the
// query step and "2" on the rule step.
XmlNode DefinitionReader::stepBody(XmlNode formula, int number) {
  XmlNode step = XMLTools::findNode(formula, "node", "step", std::to_string(number));
  if (!step) return {};
  XmlNode body = step.first_child();
  while (body && body.type() != pugi::node_element) body = body.next_sibling();
  return body ? body : step;
}

std::optional<QueryStep> DefinitionReader::queryStep(XmlNode select) {
  auto conditions = children<QueryCondition>(typed(select, "tj"), [](XmlNode condition) {
    return QueryCondition{attr(condition, "type"), attr(condition, "bool"), attr(condition, "name")};
  });
  auto results = children<QueryResultField>(typed(select, "select-result"), [](XmlNode result) {
    return QueryResultField{attr(result, "type"), attr(result, "name"), attr(result, "result_num")};
  });
  // Both groups must exist, though either may be empty.
  if (!conditions || !results) return std::nullopt;
  return QueryStep{*conditions, *results};
}

std::optional<RuleStep> DefinitionReader::ruleStep(XmlNode rule) {
  auto parms = children<FormulaParm>(typed(rule, "formula-parm"), [](XmlNode parm) {
    return FormulaParm{attr(parm, "source"), attr(parm, "name"), attr(parm, "parm_num")};
  });
  auto supplementary = children<SupplementaryParm>(typed(rule, "formula-parm2"), [](XmlNode parm) {
    return SupplementaryParm{attr(parm, "value"), attr(parm, "name"), attr(parm, "parm_num")};
  });
  XmlNode type = typed(rule, "formula-type");
  // Both parameter groups and the formula-type element are required; the count result is optional.
  if (!parms || !supplementary || !type) return std::nullopt;
  RuleStep step{*parms, *supplementary, {}, attr(type, "formula-type"), attr(type, "name")};
  // If count-result is missing, child() on the null node yields a null node, and countResult stays
  // empty.
  XmlNode result = typed(rule, "count-result").child("node");
  if (result) step.countResult = {attr(result, "type"), attr(result, "name")};
  return step;
}

namespace {

bool isKnownTreeType(const std::string& type) {
  return type == kTreeBase || type == kTreeClone || type == kTreeRate || type == kTreeSfee;
}

// A step element whose own content is of the kind wanted, read whole.
bool hasStep(XmlNode formula, int number, const std::string& kind) {
  XmlNode body = DefinitionReader::stepBody(formula, number);
  // A body of the other kind fails here, before any of its groups is read.
  if (!body || attr(body, "type") != kind) return false;
  return kind == "select" ? DefinitionReader::queryStep(body).has_value() : DefinitionReader::ruleStep(body).has_value();
}

}  // namespace

bool isReadableDefinition(const std::string& text) {
  XMLTools xml;
  // loadTree fails on malformed text or when root() finds no element. The depth check counts the
  // root element as level one.
  if (!xml.loadTree(text) || xml.depth() > kDeepestDefinitionLevel) return false;
  DefinitionReader reader(xml.root());
  std::string type = reader.treeType();
  if (!isKnownTreeType(type)) return false;
  // A clone only has to name its source; nothing else in its document is checked.
  if (type == kTreeClone) return !reader.clone().empty();
  // Rate and sfee documents pass as soon as their type is known.
  if (type != kTreeBase) return true;
  XmlNode formula = reader.formula();
  return reader.inputs() && reader.outputs() && reader.specialConditions() && formula && hasStep(formula, 1, "select") &&
         hasStep(formula, 2, "rule");
}

std::string definitionCode(const std::string& prefix, const std::string& itemCode) {
  // The code is taken from its fourth character on: "DJ" with "DM0ABC" gives "DJABC". A code of
  // three characters or fewer gives the prefix alone.
  return prefix + (itemCode.size() > 3 ? itemCode.substr(3) : "");
}

}  // namespace qw
