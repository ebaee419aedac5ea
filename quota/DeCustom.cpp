#include "quota/DeCustom.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "quota/RateCondition.h"
#include "store/TextTools.h"
#include "store/UploadedFile.h"

namespace qw {

// What one customisation page makes: the code prefix of its definitions and
// their kind.
struct DeCustom::Kind {
  const char* prefix;
  const char* treeType;
};

namespace {

constexpr const char* kFeePrefix = "DJ";
constexpr const char* kWorkloadPrefix = "GZ";
constexpr const char* kListFlag = "是";
constexpr const char* kSumWorkloadFlag = "SumGzl";
constexpr const char* kSumCloneType = "sum_gzl";
constexpr std::size_t kLongestRowNumber = 6;

bool allDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The row numbers N of a repeating group whose key field keyPrefix + N is not
// blank, in ascending order. Blank rows anywhere are skipped, so every filled
// row is read.
TextList filledRows(const FieldMap& form, const std::string& keyPrefix) {
  std::vector<std::pair<long, std::string>> rows;
  for (auto at = form.lower_bound(keyPrefix); at != form.end() && startsWith(at->first, keyPrefix); ++at) {
    std::string number = at->first.substr(keyPrefix.size());
    if (!allDigits(number) || number.size() > kLongestRowNumber || trim(at->second).empty()) continue;
    rows.emplace_back(std::stol(number), number);
  }
  std::sort(rows.begin(), rows.end());
  TextList numbers;
  for (auto& row : rows) numbers.push_back(std::move(row.second));
  return numbers;
}

std::string cell(const FieldMap& form, const std::string& field, const std::string& number) {
  return valueOf(form, field + number);
}

std::vector<Workload> readWorkloads(const FieldMap& form) {
  std::vector<Workload> workloads;
  for (const std::string& n : filledRows(form, "zt"))
    workloads.push_back({cell(form, "gzl", n), trim(cell(form, "zt", n)), cell(form, "default_v", n),
                         cell(form, "min_v", n), cell(form, "jsff", n), cell(form, "sum", n) == "Yes" ? "Yes" : ""});
  return workloads;
}

// The quota table fields, sorted into inputs and outputs by their class.
void readFields(const FieldMap& form, Definition& definition) {
  for (const std::string& n : filledRows(form, "field_name")) {
    std::string name = trim(cell(form, "field_name", n));
    std::string type = cell(form, "field_type", n);
    std::string flag = cell(form, "enum", n);
    std::string inOut = cell(form, "in_out", n);
    definition.tableFields.push_back({type, name, flag == kListFlag ? "Yes" : ""});
    if (inOut == "input")
      definition.inputs.push_back({type, name, flag == kListFlag ? "select-one" : "text", flag == kSumWorkloadFlag});
    else if (inOut == "output")
      definition.outputs.push_back({type, name});
  }
}

void readSpecialConditions(const FieldMap& form, Definition& definition) {
  for (const std::string& n : filledRows(form, "where_key"))
    definition.specialConditions.push_back({cell(form, "sign", n), trim(cell(form, "where_key", n)),
                                            cell(form, "muti_v", n), cell(form, "sign_v", n),
                                            cell(form, "where_value", n)});
}

void readFormula(const FieldMap& form, Definition& definition) {
  for (const std::string& n : filledRows(form, "sel_tj"))
    definition.query.conditions.push_back({"", cell(form, "bool_", n), trim(cell(form, "sel_tj", n))});
  for (const std::string& n : filledRows(form, "result_field"))
    definition.query.results.push_back({"", trim(cell(form, "result_field", n)), cell(form, "result_num", n)});
  RuleStep& rule = definition.rule;
  for (const std::string& n : filledRows(form, "parm"))
    rule.parms.push_back({cell(form, "source", n), trim(cell(form, "parm", n)), std::to_string(rule.parms.size() + 1)});
  for (const std::string& n : filledRows(form, "parm_bu"))
    rule.supplementary.push_back(
        {cell(form, "value_bu", n), trim(cell(form, "parm_bu", n)), std::to_string(rule.supplementary.size() + 1)});
  rule.countResult = {"", trim(valueOf(form, "count_result"))};
  rule.formulaType = trim(valueOf(form, "f_sel"));
  rule.formulaDescription = valueOf(form, "f_bz");
}

Definition readDefinition(const std::string& treeType, const FieldMap& form) {
  Definition definition;
  definition.treeType = treeType;
  definition.workloads = readWorkloads(form);
  definition.description = valueOf(form, "debz");
  if (treeType == kTreeClone) {
    definition.clone = trim(valueOf(form, "ck"));
    definition.sumWorkloads = valueOf(form, "base_type") == kSumCloneType;
  } else if (treeType == kTreeRate) {
    definition.gcdms = trim(valueOf(form, "FList"));
    definition.sqlWhere = trim(valueOf(form, "SQL_WHERE"));
  } else {
    readFields(form, definition);
    readSpecialConditions(form, definition);
    readFormula(form, definition);
  }
  return definition;
}

bool hasSeparator(const std::string& text) { return text.find_first_of("@|^") != std::string::npos; }

// The texts that end up between the separators of the stored layouts: the
// sum fields of the row (workload names; for rate fees every workload piece,
// the fee codes and the condition) and the field list of the quota table.
bool separatorsFree(const Definition& definition) {
  TextList texts{definition.gcdms, definition.sqlWhere};
  for (const Workload& workload : definition.workloads) {
    texts.push_back(workload.name);
    if (definition.treeType != kTreeRate) continue;
    texts.insert(texts.end(), {workload.jsff, workload.type, workload.defaultValue});
  }
  for (const TableField& field : definition.tableFields) texts.push_back(field.name);
  return std::none_of(texts.begin(), texts.end(), hasSeparator);
}

bool isFormulaType(const std::string& type) {
  return allDigits(type) && type.size() <= 2 && std::stoi(type) >= 1 && std::stoi(type) <= 10;
}

// The first fault of a base definition's formula, in the order the page
// lists its parts; nothing when the formula is complete.
const char* formulaFault(const Definition& definition) {
  if (definition.query.conditions.empty()) return kNoQueryCondition;
  if (definition.query.results.empty()) return kNoQueryResult;
  if (definition.rule.parms.empty()) return kNoFormulaParm;
  if (definition.rule.countResult.name.empty()) return kNoCountResult;
  if (!isFormulaType(definition.rule.formulaType)) return kNoFormulaType;
  return nullptr;
}

std::string menuPosition(int position) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", position);
  return text;
}

XmlNode topLevelItem(XmlNode item) {
  XmlNode top = item;
  while (top.parent() && std::string(top.parent().name()) == "node") top = top.parent();
  return top;
}

}  // namespace

DeCustom::DeCustom(SQLTools& quota, SQLTools& budget) : quota_(quota), budget_(budget) {
  gcTree_.loadXml(budget_.getXml("b_xml2", "gc"));
  ztTree_.loadXml(budget_.getXml("b_xml2", "zt"));
}

bool DeCustom::customDj(const FieldMap& form, std::string& message) {
  return customise({kFeePrefix, kTreeBase}, form, message);
}

bool DeCustom::customDj2(const FieldMap& form, std::string& message) {
  return customise({kFeePrefix, kTreeClone}, form, message);
}

bool DeCustom::customDj3(const FieldMap& form, std::string& message) {
  return customise({kFeePrefix, kTreeRate}, form, message);
}

bool DeCustom::customGzl(const FieldMap& form, std::string& message) {
  return customise({kWorkloadPrefix, kTreeBase}, form, message);
}

bool DeCustom::customGzl2(const FieldMap& form, std::string& message) {
  return customise({kWorkloadPrefix, kTreeClone}, form, message);
}

// Every check runs before anything is written: a refused definition leaves
// the stored one, its document and its quota table as they were.
bool DeCustom::customise(const Kind& kind, const FieldMap& form, std::string& message) {
  std::string itemCode = trim(valueOf(form, "gc"));
  std::optional<DefinitionRow> row = itemRow(kind.prefix, itemCode, form);
  auto refuse = [&](const char* text) {
    message = text;
    return false;
  };
  if (!row || (kind.treeType == std::string(kTreeRate) && !gcTree_.findItem(itemCode)))
    return refuse(kNoItemChosen);
  Definition definition = readDefinition(kind.treeType, form);
  if (definition.treeType == kTreeClone && definition.clone.empty()) return refuse(kNoReferenceChosen);
  if (!separatorsFree(definition)) return refuse(kSeparatorInText);
  if (definition.treeType == kTreeRate && !isRateCondition(definition.sqlWhere)) return refuse(kRateConditionFaulty);

  TextList followUp;
  if (definition.treeType == kTreeBase) {
    if (definition.outputs.empty()) return refuse(kNoOutputField);
    // Only a file uploaded in this run is opened, never a path the page typed.
    std::string workbook = uploadedFile(valueOf(form, "exePath"), valueOf(form, "EFile_Path"));
    if (!checkWorkbook(definition, workbook, message)) return false;
    if (const char* fault = formulaFault(definition)) return refuse(fault);
    if (!createQuotaTable(definition, row->code, workbook, message)) return false;
  } else if (definition.treeType == kTreeRate) {
    followUp = rateNumbering(itemCode, row->code);
  }
  if (!DefinitionWriter(quota_).save(*row, definition, followUp)) return refuse(kCustomFailed);
  message = kCustomSaved;
  return true;
}

// The row of the item's definition; nothing when no tree holds the item.
std::optional<DefinitionRow> DeCustom::itemRow(const std::string& prefix, const std::string& itemCode,
                                               const FieldMap& form) const {
  if (itemCode.empty()) return std::nullopt;
  std::string path = gcTree_.treePath(itemCode);
  if (path.empty()) path = ztTree_.treePath(itemCode);
  if (path.empty()) return std::nullopt;
  std::string menuType = valueOf(form, "menuType") == "multi" ? "multi" : "singe";
  return DefinitionRow{definitionCode(prefix, itemCode), path, valueOf(form, "debz"), itemCode, menuType};
}

// Rate fees are ordered by the position of their item among the leaves of
// its top-level item, the new one included.
TextList DeCustom::rateNumbering(const std::string& itemCode, const std::string& code) {
  TextList rated = quota_.getColumnAll("select gcdm from b_xml where tree_type='rate' and filename<>" + sqlQuote(code));
  std::set<std::string> codes(rated.begin(), rated.end());
  codes.insert(itemCode);
  TextList updates;
  int position = 0;
  XMLTools::forEachLeafOf(topLevelItem(gcTree_.findItem(itemCode)), [&](XmlNode leaf) {
    ++position;
    std::string leafCode = XMLTools::getAttr(leaf, "dm");
    if (codes.count(leafCode) == 0) return;
    updates.push_back("update b_xml set menu_type=" + sqlQuote(menuPosition(position)) +
                      " where filename=" + sqlQuote(definitionCode(kFeePrefix, leafCode)));
  });
  return updates;
}

}  // namespace qw
