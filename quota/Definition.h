#pragma once

#include <optional>
#include <string>
#include <vector>

#include "quota/XMLTools.h"

namespace qw {

// A quota definition as the customisation forms describe it and as the
// engine and the pages read it back from its XML document.

struct Workload {
  std::string type;  // workload attribute: input-gzl, rate, count-gzl, ...
  std::string name;
  std::string defaultValue;
  std::string minValue;
  std::string jsff;  // calculation method: 乘法, 除法, 被除数, 工作量相加, ...
  std::string sum;   // "Yes" or empty
};

struct InputField {
  std::string type;  // "char" or "num"
  std::string name;
  std::string menu;  // "select-one" or "text"
  // A field whose entered value is also a workload sum: a "get_sum" copy of
  // its input element joins the workload group.
  bool sumWorkload = false;
};

struct OutputField {
  std::string type;
  std::string name;
};

struct SpecialCondition {
  std::string sign;  // 乘法, 除法, 加法, 与, 多值乘法
  std::string name;
  std::string mutiValue;  // "A|1|B|2"; stored only for 多值乘法
  std::string signValue;
  std::string whereValue;
};

struct TableField {
  std::string type;
  std::string name;
  std::string isList;  // "Yes" or empty
};

struct QueryCondition {
  std::string type;
  std::string comparison;  // 等于, 区间取值, 区间含下限, 区间含上限, 外链取值, 取值来源表
  std::string name;
};

struct QueryResultField {
  std::string type;
  std::string name;
  std::string resultNum;  // "1", "2" or 综合单价
};

struct FormulaParm {
  std::string source;  // "select" or "input"
  std::string name;
  std::string parmNum;
};

struct SupplementaryParm {
  std::string value;
  std::string name;
  std::string parmNum;
};

struct QueryStep {
  std::vector<QueryCondition> conditions;
  std::vector<QueryResultField> results;
};

struct RuleStep {
  std::vector<FormulaParm> parms;
  std::vector<SupplementaryParm> supplementary;
  OutputField countResult;
  std::string formulaType;  // "1" ... "10"
  std::string formulaDescription;
};

constexpr const char* kTreeBase = "base";
constexpr const char* kTreeClone = "clone";
constexpr const char* kTreeRate = "rate";
constexpr const char* kTreeSfee = "sfee";
// Definition documents nest their elements at most this deep (the root 1).
constexpr int kDeepestDefinitionLevel = 8;

// The code of the definition that prices a tree item: "DJ" (fees) or "GZ"
// (workloads) followed by the item's code from its fourth character.
std::string definitionCode(const std::string& prefix, const std::string& itemCode);

struct Definition {
  std::string treeType = kTreeBase;
  std::string clone;     // clone: the referenced item code
  bool sumWorkloads = false;  // clone: the workloads are summed ("get_sum")
  std::string gcdms;     // rate: comma-separated fee codes
  std::string sqlWhere;  // rate: advanced condition
  std::vector<Workload> workloads;
  std::string description;
  std::vector<InputField> inputs;
  std::vector<OutputField> outputs;
  std::vector<SpecialCondition> specialConditions;
  std::vector<TableField> tableFields;
  QueryStep query;
  RuleStep rule;
};

// Reads one element of a definition document at a time. Every reader of a
// group answers nothing when the element is missing, so each caller decides
// what a missing element means for it.
class DefinitionReader {
 public:
  explicit DefinitionReader(XmlNode root) : root_(root) {}
  virtual ~DefinitionReader() = default;

  XmlNode root() const { return root_; }
  std::string treeType() const;
  std::string clone() const;
  std::string gcdms() const;
  std::string sqlWhere() const;

  std::optional<std::string> description() const;
  std::optional<std::string> formulaDescription() const;
  std::optional<std::vector<Workload>> workloads() const;
  std::optional<std::vector<InputField>> inputs() const;
  std::optional<std::vector<OutputField>> outputs() const;
  std::optional<std::vector<SpecialCondition>> specialConditions() const;
  std::optional<std::vector<TableField>> tableFields() const;
  // The formula element, whose descendants carry the numbered steps.
  XmlNode formula() const;

  // A step element's own content: "select" or "rule" (its first child).
  static XmlNode stepBody(XmlNode formula, int number);
  static std::optional<QueryStep> queryStep(XmlNode select);
  static std::optional<RuleStep> ruleStep(XmlNode rule);

 private:
  XmlNode group(const std::string& type) const;

  XmlNode root_;
};

// A definition document the engine can read: a root `tree` of a known
// tree-type, at most kDeepestDefinitionLevel deep; a clone names what it
// clones; a base definition has its inputs, outputs, special conditions and
// both formula steps (the query, then the rule), each readable whole.
bool isReadableDefinition(const std::string& text);

}  // namespace qw
