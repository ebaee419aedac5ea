/*
 * Evaluates quota definitions against entered values and records those values in the budget
 * database. evaluate loads a definition from the quota database, follows a clone to the definition
 * it names, and summarises the inputs. It then runs the formula's numbered steps: "select" steps
 * query the quota table into QueryResults, and "rule" steps pass inputs and those values to
 * formula_.compute, whose result applySpecialConditions adjusts. Output fields, message_ and
 * status_ are member state: resetOutputs clears them per evaluation, and fail keeps only the first
 * failure. countQuota writes the line's parameters and workloads before evaluating, and
 * justRecorded_ lets the next saveWorkloadInputs skip the same writes.
 */
#include "quota/XmlWorkFlow.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "store/TextTools.h"

namespace qw {

namespace {

// Comparison kinds a query condition can name; runQueryStep and compositePrice match
// condition.comparison against these texts exactly.
constexpr const char* kEqual = "等于";
constexpr const char* kRange = "区间取值";
constexpr const char* kRangeWithLower = "区间含下限";
constexpr const char* kRangeWithUpper = "区间含上限";
// In compositePrice, the condition whose column holds each row's price or the name of the item
// that prices it.
constexpr const char* kSourceTable = "取值来源表";
// A resultNum that makes runQueryStep sum a composite price instead of reading a value.
constexpr const char* kComposite = "综合单价";
// Special-condition signs: kAndSign gates the condition after it, and kMultiValueSign multiplies
// by the entered value itself; see applySpecialConditions.
constexpr const char* kAndSign = "与";
constexpr const char* kMultiValueSign = "多值乘法";
// Logged when a "select" step cannot run; the evaluation goes on without its values.
constexpr const char* kQueryFailed = "getSelect err .....";
// The quota table columns that become engine outputs: quota number, unit and
// the three surcharges.
constexpr const char* kOutputTitles[] = {"定额编号", "定额单位", "冬季施工", "夜间施工", "干扰施工"};

// Drops the last five characters, the length of " and ", so "a='1' and " becomes "a='1'". Text
// shorter than five characters gives empty.
std::string withoutTrailingAnd(const std::string& condition) {
  return condition.size() >= 5 ? condition.substr(0, condition.size() - 5) : "";
}

// The values of a getColumnValues list (its leading empty entry dropped).
TextList listedValues(const TextList& column) {
  // A list of one entry or none gives an empty list.
  return column.size() > 1 ? TextList(column.begin() + 1, column.end()) : TextList{};
}

// Texts as the database compares them: trailing blanks do not count.
std::string comparable(const std::string& text) {
  // "ab  " gives "ab"; text of blanks only gives empty.
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

}  // namespace

// What one query of the quota table works with: the table, its dictionary
// (read once per query), the condition text and the range column, and what
// the query has read so far: the range values and the first row under each
// WHERE text, so that the result rows of one query share their statements.
struct XmlWorkFlow::Lookup {
  std::string table;
  TextMap columns;                  // title -> column name
  std::set<std::string> known;      // upper-case column names of the table
  std::string condition;            // C: pieces each ending in " and "
  std::string ordering;             // O: the column of the "区间取值" condition
  std::string x;                    // the value entered for it
  // Points at the caller's inputs, so it is valid only while runQueryStep runs.
  const FieldMap* inputs = nullptr;
  TextList rowColumns;              // the columns a row read fetches
  // A cached nullopt means that WHERE text found no row; valueAt then falls back to a single-value
  // reading.
  std::map<std::string, std::optional<TextList>> rows;  // WHERE text -> first row
  std::map<std::string, TextList> rangeLists;           // ORDER BY column -> values of O

  // The column of a title; empty (and so a failing statement) when the
  // dictionary does not name a plain column for it.
  std::string column(const std::string& title) const {
    std::string name = valueOf(columns, title);
    return isIdentifier(name) ? name : "";
  }
  // Takes a column name, not a title; the upper-case comparison makes it ignore case.
  bool hasColumn(const std::string& name) const { return known.count(toUpper(name)) > 0; }
  // With condition "a='1' and b='2' and ", where() gives " where a='1' and b='2'" and
  // andCondition() gives the same text after " and ", for use after another predicate.
  std::string where() const { return condition.empty() ? "" : " where " + withoutTrailingAnd(condition); }
  std::string andCondition() const { return condition.empty() ? "" : " and " + withoutTrailingAnd(condition); }
};

// Both trees come from the budget database. A failed load is ignored and leaves that tree empty,
// so lookups in it find no item.
XmlWorkFlow::XmlWorkFlow(SQLTools& quota, SQLTools& budget)
    : quota_(quota), budget_(budget), log_(quota.workingDirectory()) {
  gcTree_.loadXml(budget_.getXml("b_xml2", "gc"));
  ztTree_.loadXml(budget_.getXml("b_xml2", "zt"));
}

// A form field "HD<suffix>" holds an input's name, and "IN<suffix>" holds its value. For example,
// HD3="width" with IN3="12" gives inputs["width"]="12". A bare "HD" is skipped, and when two HD
// fields name the same input, the one visited last wins.
FieldMap XmlWorkFlow::collectInputs(const FieldMap& form) {
  FieldMap inputs;
  for (const auto& [name, value] : form)
    if (name.size() > 2 && startsWith(name, "HD")) inputs[value] = valueOf(form, "IN" + name.substr(2));
  return inputs;
}

// The definition text is stored under its code in the quota database's b_xml. It must parse as a
// tree document, or the result is nullopt.
std::optional<XmlWorkFlow::Loaded> XmlWorkFlow::load(const std::string& code) {
  Loaded loaded{XMLTools(), code};
  if (!loaded.xml.loadTree(quota_.getXml("b_xml", code))) return std::nullopt;
  return loaded;
}

std::string XmlWorkFlow::resolvedCode(const std::string& cloneCode) const {
  // A clone code found among ztTree_'s items gets the "GZ" kind; any other code gets "DJ".
  return definitionCode(ztTree_.findItem(cloneCode) ? "GZ" : "DJ", cloneCode);
}

// A clone is evaluated with the definition it refers to (one level only).
std::optional<XmlWorkFlow::Loaded> XmlWorkFlow::resolve(const Loaded& own) {
  DefinitionReader reader(own.xml.root());
  // Only a definition whose tree type is kTreeClone is replaced. The target is loaded but not
  // resolved again, so a clone of a clone is evaluated as that second clone's own document.
  if (reader.treeType() != kTreeClone) return own;
  return load(resolvedCode(reader.clone()));
}

std::optional<XmlWorkFlow::Loaded> XmlWorkFlow::loadResolved(const std::string& code) {
  std::optional<Loaded> own = load(code);
  return own ? resolve(*own) : std::nullopt;
}

// Must run before each evaluation, because fail ignores every failure after the first until
// status_ is reset.
void XmlWorkFlow::resetOutputs() {
  message_ = kCalculationCorrect;
  status_ = EvaluationStatus::Value;
  quotaNumber_.clear();
  quotaUnit_.clear();
  description_.clear();
  formulaDescription_.clear();
  engineeringParams_.clear();
  workloadParams_.clear();
  winterSurcharge_.clear();
  nightSurcharge_.clear();
  interferenceSurcharge_.clear();
}

void XmlWorkFlow::fail(EvaluationStatus why, const std::string& detail) {
  // The first failure wins, and Value is never recorded as one. Only a not-a-number failure
  // appends the detail to its message.
  if (failed() || why == EvaluationStatus::Value) return;
  status_ = why;
  if (why == EvaluationStatus::DivisionByZero)
    message_ = kDivisionByZeroMessage;
  else if (why == EvaluationStatus::Overflow)
    message_ = kOverflowMessage;
  else
    message_ = kNotANumberMessage + detail;
}

// Any Decimal error becomes the matching failure status and gives nullopt; only an error-free
// value passes through.
std::optional<Decimal> XmlWorkFlow::checked(const Decimal& value) {
  switch (value.error()) {
    case DecimalError::None:
      return value;
    case DecimalError::DivisionByZero:
      fail(EvaluationStatus::DivisionByZero);
      break;
    case DecimalError::Overflow:
      fail(EvaluationStatus::Overflow);
      break;
    case DecimalError::NotANumber:
      fail(EvaluationStatus::NotANumber);
      break;
  }
  return std::nullopt;
}

// A text that does not parse fails with the detail "name=value", for example "width=abc".
std::optional<Decimal> XmlWorkFlow::typedNumber(const std::string& name, const std::string& value) {
  Decimal number;
  if (parseNumber(value, number)) return checked(number);
  fail(EvaluationStatus::NotANumber, name + "=" + value);
  return std::nullopt;
}

// Returns false when the description, table fields or special conditions are missing, and evaluate
// then reports kMissingQuota. Inputs that match a "num" field go to workloadParams_, and other
// matched inputs go to engineeringParams_. Inputs with a special condition's name are also added
// to engineeringParams_. Each pair is prefixed with "," and the leading comma is removed, so a=1
// (num) and b=x give "a=1" and "b=x".
bool XmlWorkFlow::summariseInputs(const DefinitionReader& definition, const FieldMap& inputs) {
  auto description = definition.description();
  auto fields = definition.tableFields();
  auto conditions = definition.specialConditions();
  if (!description || !fields || !conditions) return false;
  description_ = *description;
  // A formula without its type element fails in the rule step, not here.
  formulaDescription_ = definition.formulaDescription().value_or("");
  for (const auto& [name, value] : inputs) {
    for (const TableField& field : *fields) {
      if (field.name != name) continue;
      // A number field must hold a number before anything is priced from it.
      if (field.type == "num") typedNumber(name, value);
      (field.type == "num" ? workloadParams_ : engineeringParams_) += "," + name + "=" + value;
      break;
    }
  }
  for (const SpecialCondition& condition : *conditions) {
    std::string input = valueOf(inputs, condition.name);
    if (!input.empty()) engineeringParams_ += "," + condition.name + "=" + input;
  }
  if (startsWith(engineeringParams_, ",")) engineeringParams_.erase(0, 1);
  if (startsWith(workloadParams_, ",")) workloadParams_.erase(0, 1);
  return true;
}

// Steps are numbered from 1 and run until stepBody finds none or a failure is recorded. current
// keeps the value of the last rule step that ran.
std::string XmlWorkFlow::evaluate(const std::string& filename, const FieldMap& inputs) {
  resetOutputs();
  std::optional<Loaded> loaded = loadResolved(filename);
  std::optional<DefinitionReader> definition;
  if (loaded) definition.emplace(loaded->xml.root());
  if (!definition || !summariseInputs(*definition, inputs) || !definition->formula()) {
    message_ = kMissingQuota;
    return kMissingQuota;
  }
  XmlNode formulaNode = definition->formula();

  QueryResults results;
  std::string current;
  for (int number = 1; !failed(); ++number) {
    XmlNode body = DefinitionReader::stepBody(formulaNode, number);
    if (!body) break;
    std::string kind = XMLTools::getAttr(body, "type");
    if (kind == "select") {
      std::optional<QueryStep> step = DefinitionReader::queryStep(body);
      // The loaded code is spliced into SQL as the table name, so it must be a plain identifier.
      if (step && isIdentifier(loaded->code))
        runQueryStep(*step, loaded->code, inputs, results);
      else
        log_.info(kQueryFailed);
    } else if (kind == "rule") {
      std::optional<RuleStep> step = DefinitionReader::ruleStep(body);
      current = step ? runRuleStep(*step, results, inputs) : kMissingQuota;
    }
  }
  if (failed()) return "";
  // specialConditions() is present here, because summariseInputs returned true only after checking
  // it.
  std::optional<Decimal> result = checked(applySpecialConditions(*definition->specialConditions(), inputs, toNumber(current)));
  return result ? formatF(*result) : "";
}

// The form's inputs are stored before evaluating, and justRecorded_ notes what was stored. A
// saveWorkloadInputs call for the same line with the same numbers then writes nothing. The result
// is formatted by format4, or is empty after a failure.
std::string XmlWorkFlow::countQuota(const FieldMap& form, const std::string& filename, const std::string& gcdm,
                                    const std::string& gc1, const std::string& ysmc, const std::string& yslb,
                                    const std::string& ysnf) {
  form_ = form;
  inputs_ = collectInputs(form_);
  // The parameters and the workload inputs of the line are written together.
  TextList statements = paramInserts(inputs_, ysmc, gc1, yslb, ysnf);
  TextList workloads = workloadStatements(inputs_, ysnf, yslb, ysmc, gc1, gcdm);
  statements.insert(statements.end(), workloads.begin(), workloads.end());
  runEach(budget_, statements);
  justRecorded_ = {recordingLine(ysnf, yslb, ysmc, gc1, gcdm), numericInputs(inputs_)};
  std::string result = evaluate(filename, inputs_);
  return failed() ? "" : format4(toNumber(result));
}

// Row 0 of a ResultTable is its header, so values start at row 1. Rows without cells are skipped,
// and the list is sorted.
TextList XmlWorkFlow::columnValues(const std::string& table, const std::string& title) {
  TextList values;
  if (!isIdentifier(table)) return values;
  ResultTable rows = quota_.query("select " + quotaColumn(title) + " from " + table);
  for (std::size_t r = 1; r < rows.size(); ++r)
    if (!rows[r].empty()) values.push_back(rows[r][0]);
  sortList(values);
  return values;
}

// Each call counts one write, even when the writes then fail. When the batch fails, each statement
// is run on its own so that one failing statement does not drop the rest.
void XmlWorkFlow::runEach(SQLTools& db, const TextList& statements) {
  if (statements.empty()) return;
  ++recordingWrites_;
  if (db.executeBatch(statements)) return;
  for (const std::string& sql : statements) db.execute(sql);
}

void XmlWorkFlow::saveParams(const FieldMap& inputs, const std::string& ysmc, const std::string& gc1,
                             const std::string& yslb, const std::string& ysnf) {
  runEach(budget_, paramInserts(inputs, ysmc, gc1, yslb, ysnf));
}

// Inputs the line's pricing has just recorded are not read again.
void XmlWorkFlow::saveWorkloadInputs(const FieldMap& inputs, const std::string& ysnf, const std::string& yslb,
                                     const std::string& ysmc, const std::string& gc1, const std::string& gcdm) {
  // The line and every current numeric value must equal what countQuota recorded. With no numeric
  // inputs, only the line has to match.
  std::map<std::string, std::string> numbers = numericInputs(inputs);
  bool recorded = justRecorded_.line == recordingLine(ysnf, yslb, ysmc, gc1, gcdm) &&
                  std::all_of(numbers.begin(), numbers.end(), [&](const auto& input) {
                    auto known = justRecorded_.values.find(input.first);
                    return known != justRecorded_.values.end() && known->second == input.second;
                  });
  // Cleared either way, so only the first save after countQuota can be skipped.
  justRecorded_ = {};
  if (!recorded) runEach(budget_, workloadStatements(inputs, ysnf, yslb, ysmc, gc1, gcdm));
}

std::string XmlWorkFlow::recordingLine(const std::string& ysnf, const std::string& yslb, const std::string& ysmc,
                                       const std::string& gc1, const std::string& gcdm) {
  // The parts are joined with the unit separator, so ("a","bc") and ("ab","c") give different
  // keys.
  return ysnf + '\x1f' + yslb + '\x1f' + ysmc + '\x1f' + gc1 + '\x1f' + gcdm;
}

// The numeric inputs as they are recorded: by comparable name, as "%f" text.
std::map<std::string, std::string> XmlWorkFlow::numericInputs(const FieldMap& inputs) {
  std::map<std::string, std::string> numbers;
  for (const auto& [name, value] : inputs) {
    Decimal number;
    // Values that are blank or not numbers are left out. Names are trimmed of trailing blanks, so
    // "w " and "w" share one entry.
    if (!trim(value).empty() && parseNumber(value, number) && number.ok()) numbers[comparable(name)] = formatF(number);
  }
  return numbers;
}

// Which of the entered pairs the line holds already is read in one
// statement; every new pair is added, existing ones are never changed.
TextList XmlWorkFlow::paramInserts(const FieldMap& inputs, const std::string& ysmc, const std::string& gc1,
                                   const std::string& yslb, const std::string& ysnf) {
  // Builds one OR of pairs for a single select, for example "(p_mc='a' and pv='1')" for the entry
  // a=1. Inputs with empty values are left out.
  std::string pairs;
  for (const auto& [name, value] : inputs)
    if (!value.empty()) pairs += (pairs.empty() ? "" : " or ") + ("(p_mc=" + sqlQuote(name) + " and pv=" + sqlQuote(value) + ")");
  if (pairs.empty()) return {};
  std::set<std::pair<std::string, std::string>> known;
  ResultTable rows = budget_.query("select p_mc,pv from b_ys_pb where ysmc=" + sqlQuote(ysmc) + " and gc1=" + sqlQuote(gc1) +
                                   " and yslb=" + sqlQuote(yslb) + " and ysnf=" + sqlQuote(ysnf) + " and (" + pairs + ")");
  for (std::size_t r = 1; r < rows.size(); ++r)
    if (rows[r].size() >= 2) known.emplace(comparable(rows[r][0]), comparable(rows[r][1]));
  TextList inserts;
  for (const auto& [name, value] : inputs) {
    // A name stored with another value is not updated; the new pair is inserted beside it.
    if (value.empty() || known.count({comparable(name), comparable(value)})) continue;
    inserts.push_back("insert into b_ys_pb (ysmc,gc1,p_mc,pv,ysnf,yslb) values(" + sqlQuote(ysmc) + "," + sqlQuote(gc1) +
                      "," + sqlQuote(name) + "," + sqlQuote(value) + "," + sqlQuote(ysnf) + "," + sqlQuote(yslb) + ")");
  }
  return inserts;
}

// Every numeric input of the line is stored as a number: updated when the
// line has it already (a value that is already stored needs no update),
// inserted otherwise.
TextList XmlWorkFlow::workloadStatements(const FieldMap& inputs, const std::string& ysnf, const std::string& yslb,
                                         const std::string& ysmc, const std::string& gc1, const std::string& gcdm) {
  std::map<std::string, Decimal> numbers;
  std::string names;
  for (const auto& [name, value] : inputs) {
    Decimal number;
    // Only inputs that parse as error-free numbers are stored. names lists them quoted for the IN
    // clause.
    if (trim(value).empty() || !parseNumber(value, number) || !number.ok()) continue;
    numbers[name] = number;
    names += (names.empty() ? "" : ",") + sqlQuote(name);
  }
  if (numbers.empty()) return {};
  std::string line = " and ysmc=" + sqlQuote(ysmc) + " and gc1=" + sqlQuote(gc1) + " and yslb=" + sqlQuote(yslb) +
                     " and ysnf=" + sqlQuote(ysnf) + " and gcdm=" + sqlQuote(gcdm);
  std::map<std::string, std::string> stored;
  ResultTable rows = budget_.query("select gzl_mc,gzl from b_gzl_tmp where gzl_mc in (" + names + ")" + line);
  for (std::size_t r = 1; r < rows.size(); ++r)
    if (rows[r].size() >= 2) stored.emplace(comparable(rows[r][0]), rows[r][1]);
  TextList statements;
  for (const auto& [name, number] : numbers) {
    auto row = stored.find(comparable(name));
    // The stored text is compared with formatF of the number, so a value stored in another format
    // is rewritten.
    if (row != stored.end() && row->second == formatF(number)) continue;
    if (row != stored.end())
      statements.push_back("update b_gzl_tmp set gzl=" + formatF(number) + " where gzl_mc=" + sqlQuote(name) + line);
    else
      statements.push_back("insert into b_gzl_tmp (ysmc,gc1,gcdm,gzl_mc,gzl,ysnf,yslb) values(" + sqlQuote(ysmc) + "," +
                           sqlQuote(gc1) + "," + sqlQuote(gcdm) + "," + sqlQuote(name) + "," + formatF(number) + "," +
                           sqlQuote(ysnf) + "," + sqlQuote(yslb) + ")");
  }
  return statements;
}

// Reads the column's distinct values, sorted, under the conditions so far, and picks the bracket
// that holds x. With values 10, 20 and 30, mode "dn" and x=15 give "col>=10 and col<20". With mode
// "up", x=25 gives "col>20 and col<=30". A value below the first gives "col=10", and a value at or
// above the last gives "col=30".
std::string XmlWorkFlow::rangeCondition(const std::string& table, const std::string& column, const std::string& value,
                                        const std::string& mode, const std::string& conditionSoFar) {
  std::string where = conditionSoFar.empty() ? "" : " where " + withoutTrailingAnd(conditionSoFar);
  TextList values;
  if (isIdentifier(table) && isIdentifier(column))
    values = listedValues(quota_.getColumnValues("select distinct " + column + " from " + table + where +
                                                 " order by " + column));
  if (values.empty()) {
    // Nothing of the range column lies under the conditions: no row can be
    // chosen, and the lookup says so instead of reading an arbitrary row.
    message_ = kNoMatchingRow;
    // The piece keeps the " and " ending every condition piece has, so later pieces and
    // withoutTrailingAnd still apply.
    return "1=0 and ";
  }
  Decimal x = toNumber(value);
  std::string lo = values.front(), hi = values.back();
  bool found = false;
  for (std::size_t j = 0; j + 1 < values.size() && !found; ++j) {
    Decimal dj = toNumber(values[j]), next = toNumber(values[j + 1]);
    // In "up" mode, a value equal to a listed value selects that value alone. A match at the last
    // value is then replaced by the end rule below with the same result.
    if (mode == "up" && x == dj) {
      lo = hi = values[j];
      found = true;
    } else if (mode == "up" ? (dj < x && x <= next) : (dj <= x && x < next)) {
      lo = values[j];
      hi = values[j + 1];
      found = true;
    }
  }
  std::string lower = mode == "up" ? ">" : ">=", upper = mode == "up" ? "<=" : "<";
  std::string fragment;
  // A single listed value makes lo equal hi and gives an equality. When no bracket was found and
  // lo differs from hi, no piece is added unless an end rule below applies.
  if (found && lo != hi)
    fragment = column + lower + sqlNumber(lo) + " and " + column + upper + sqlNumber(hi) + " and ";
  else if (lo == hi)
    fragment = column + "=" + sqlNumber(lo) + " and ";
  if (x < toNumber(values.front())) fragment = column + "=" + sqlNumber(values.front()) + " and ";
  if (toNumber(values.back()) <= x) fragment = column + "=" + sqlNumber(values.back()) + " and ";
  return fragment;
}

void XmlWorkFlow::runQueryStep(const QueryStep& step, const std::string& table, const FieldMap& inputs,
                               QueryResults& results) {
  log_.outputMap("参数值。", inputs);
  Lookup lookup;
  lookup.table = table;
  lookup.inputs = &inputs;
  // The dictionary maps the titles that definitions use to the table's column names.
  lookup.columns = quota_.getMap("select field_china,field_name from b_data_dic2 where table_name=" + sqlQuote(table));
  for (const auto& [title, name] : lookup.columns) lookup.known.insert(toUpper(name));
  // Conditions are applied in order. Each range condition sees only the pieces added before it, so
  // their order in the definition changes the rows chosen.
  for (const QueryCondition& condition : step.conditions) {
    std::string value = valueOf(inputs, condition.name);
    std::string column = lookup.column(condition.name);
    if (condition.comparison == kEqual)
      lookup.condition += column + "=" + sqlQuote(value) + " and ";
    else if (condition.comparison == kRangeWithLower)
      lookup.condition += rangeCondition(table, column, value, "dn", lookup.condition);
    else if (condition.comparison == kRangeWithUpper)
      lookup.condition += rangeCondition(table, column, value, "up", lookup.condition);
    else if (condition.comparison == kRange) {
      // Only the last range-value condition is kept as the ordering.
      lookup.ordering = column;
      lookup.x = value;
    }
  }

  TextList names;
  for (const QueryResultField& result : step.results) {
    names.push_back(result.name);
    std::string column = lookup.column(result.name);
    // Each result column is fetched once, in order of first use. The output columns appended next
    // may repeat one, and indexOf then finds the first position.
    if (!column.empty() && indexOf(lookup.rowColumns, column) < 0) lookup.rowColumns.push_back(column);
  }
  for (const char* title : kOutputTitles)
    if (lookup.hasColumn(quotaColumn(title))) lookup.rowColumns.push_back(quotaColumn(title));
  // The first entry holds the result names; runRuleStep skips it and uses the value entries after
  // it.
  results.push_back(names);
  for (const QueryResultField& result : step.results) {
    // An unknown resultNum still adds an empty entry, so the entries stay in step with the result
    // names.
    if (result.resultNum == "1")
      results.push_back(singleValue(lookup, result));
    else if (result.resultNum == "2")
      results.push_back(rowValues(lookup, result));
    else if (result.resultNum == kComposite)
      results.push_back(compositePrice(lookup, step, result));
    else
      results.push_back({});
  }
  // Extrapolation data needs a second result field; a definition without one
  // gets none, and the formula reads the missing positions as 0.
  if (step.results.size() >= 2 && step.results.front().resultNum == "2") results.push_back(twoRowValues(lookup, step));
}

// The first reading under a WHERE text fetches every rowColumns column and caches the first row.
// Later columns under that text come from the cache without another query. An empty column gives
// "" without a query.
std::string XmlWorkFlow::valueAt(Lookup& lookup, const std::string& where, const std::string& column) {
  if (column.empty()) return "";
  auto cached = lookup.rows.find(where);
  if (cached == lookup.rows.end()) {
    std::string columns;
    for (const std::string& name : lookup.rowColumns) columns += (columns.empty() ? "" : ",") + name;
    ResultTable rows = quota_.query("select " + columns + " from " + lookup.table + where);
    std::optional<TextList> first;
    // Row 0 is the header, so more than one row means that at least one data row was found.
    if (rows.size() > 1) first = rows[1];
    cached = lookup.rows.emplace(where, std::move(first)).first;
  }
  int at = indexOf(lookup.rowColumns, column);
  if (cached->second && at >= 0 && static_cast<std::size_t>(at) < cached->second->size()) return (*cached->second)[at];
  // No row (or a column the row read did not fetch): the value a single
  // reading gives, a NULL of the column's kind when there is no row.
  return quota_.getValue("select " + column + " from " + lookup.table + where);
}

// targets follows the order of kOutputTitles. A missing quota number or unit column clears that
// output, while a missing surcharge column leaves its value unchanged. A null where empties every
// output the table has.
void XmlWorkFlow::readOutputs(Lookup& lookup, const std::string* where) {
  std::string* targets[] = {&quotaNumber_, &quotaUnit_, &winterSurcharge_, &nightSurcharge_, &interferenceSurcharge_};
  for (std::size_t i = 0; i < std::size(kOutputTitles); ++i) {
    std::string column = quotaColumn(kOutputTitles[i]);
    bool surcharge = i >= 2;  // read only when the table has the column
    if (!lookup.hasColumn(column)) {
      if (!surcharge) targets[i]->clear();
      continue;
    }
    *targets[i] = where ? valueAt(lookup, *where, column) : "";
  }
}

TextList XmlWorkFlow::singleValue(Lookup& lookup, const QueryResultField& result) {
  // Without any condition the statement cannot run: the value and the
  // outputs read empty.
  if (lookup.condition.empty()) {
    readOutputs(lookup, nullptr);
    return {""};
  }
  std::string where = " where " + withoutTrailingAnd(lookup.condition);
  std::string value = valueAt(lookup, where, lookup.column(result.name));
  readOutputs(lookup, &where);
  return {value};
}

// The values of the range column under the conditions (with getColumnValues'
// leading empty entry), read once per ordering.
TextList XmlWorkFlow::rangeValues(Lookup& lookup, const std::string& orderBy) {
  auto cached = lookup.rangeLists.find(orderBy);
  if (cached != lookup.rangeLists.end()) return cached->second;
  TextList values{""};
  if (!lookup.ordering.empty())
    values = quota_.getColumnValues("select " + lookup.ordering + " from " + lookup.table + lookup.where() +
                                    " order by " + orderBy);
  lookup.rangeLists.emplace(orderBy, values);
  return values;
}

// With ordering "h", at "20" and condition "a='1' and ", gives " where h='20' and a='1'". This
// text is also the cache key, so readRows and valueAt must build it the same way.
std::string XmlWorkFlow::rowWhere(const Lookup& lookup, const std::string& at) {
  return " where " + lookup.ordering + "=" + sqlQuote(at) + lookup.andCondition();
}

// Collects the requested range values not yet cached, without duplicates, and reads them in one IN
// query. A value that returns no row is not cached here, so valueAt reads it again later.
void XmlWorkFlow::readRows(Lookup& lookup, const TextList& rangeValues) {
  std::set<std::string> wanted;
  std::string list;
  for (const std::string& value : rangeValues)
    if (!lookup.rows.count(rowWhere(lookup, value)) && wanted.insert(value).second)
      list += (list.empty() ? "" : ",") + sqlQuote(value);
  if (list.empty()) return;
  std::string columns = lookup.ordering;
  for (const std::string& name : lookup.rowColumns) columns += "," + name;
  ResultTable rows = quota_.query("select " + columns + " from " + lookup.table + " where " + lookup.ordering +
                                  " in (" + list + ")" + lookup.andCondition());
  for (std::size_t r = 1; r < rows.size(); ++r) {
    if (rows[r].empty()) continue;
    // The first row of each range value, as a reading of that value alone gives it.
    lookup.rows.emplace(rowWhere(lookup, rows[r][0]), TextList(rows[r].begin() + 1, rows[r].end()));
  }
}

// Finds the pair with a<=x<b. With values 10, 20 and 30, x=25 gives lo 20 and hi 30. When no pair
// holds x, both take the first value if x is below it, or else the last, so x=30 or x=40 gives 30
// and 30.
TextList XmlWorkFlow::rowValues(Lookup& lookup, const QueryResultField& result) {
  TextList values = listedValues(rangeValues(lookup, lookup.ordering));
  if (values.empty()) {
    message_ = kNoMatchingRow;
    return {"", ""};
  }
  std::string lo, hi;
  Decimal a, b, x;
  bool xIsNumber = parseNumber(lookup.x, x);
  for (std::size_t j = 0; j + 1 < values.size() && lo.empty(); ++j) {
    if (xIsNumber && parseNumber(values[j], a) && parseNumber(values[j + 1], b) && a <= x && x < b) {
      lo = values[j];
      hi = values[j + 1];
    }
  }
  if (lo.empty()) lo = hi = toNumber(lookup.x) < toNumber(values.front()) ? values.front() : values.back();

  // One reading serves the rows at lo and hi and the two last range values
  // that extrapolation data takes.
  readRows(lookup, {lo, hi, values[values.size() >= 2 ? values.size() - 2 : 0], values.back()});
  std::string column = lookup.column(result.name);
  std::string atLo = valueAt(lookup, rowWhere(lookup, lo), column);
  std::string atHi = valueAt(lookup, rowWhere(lookup, hi), column);
  std::string lower = rowWhere(lookup, lo);
  // The outputs are read from the row at lo.
  readOutputs(lookup, &lower);
  return {atLo, atHi};
}

// Reads the last two range values, ordered by the first result's column, and the second result at
// each. It returns x2 and the slope (y2-y1)/(x2-x1). For example, x1=20, y1=100, x2=30 and y2=150
// give {"30", slope 5}. Equal x values make the division fail, and checked then fails the
// evaluation.
TextList XmlWorkFlow::twoRowValues(Lookup& lookup, const QueryStep& step) {
  TextList column = rangeValues(lookup, lookup.column(step.results[0].name));
  // column still holds getColumnValues' leading entry, so fewer than two entries means no range
  // value was read.
  if (column.size() < 2) {
    message_ = kNoMatchingRow;
    return {"0", "0"};
  }
  std::string x1 = column[column.size() - 2], x2 = column.back();
  std::string priced = lookup.column(step.results[1].name);
  Decimal y1 = toNumber(valueAt(lookup, rowWhere(lookup, x1), priced));
  Decimal y2 = toNumber(valueAt(lookup, rowWhere(lookup, x2), priced));
  std::optional<Decimal> slope = checked((y2 - y1) / (toNumber(x2) - toNumber(x1)));
  return {x2, slope ? formatF(*slope) : ""};
}

// Equality conditions form the WHERE clause. The other conditions' columns are selected in order,
// followed by the result column. Each row's source cell is a price, or an item named in gcTree_
// whose "DJ" table is matched on the columns before it. The cell after the source is the quantity.
TextList XmlWorkFlow::compositePrice(const Lookup& lookup, const QueryStep& step, const QueryResultField& result) {
  std::string equality, columns, source;
  for (const QueryCondition& condition : step.conditions) {
    std::string column = lookup.column(condition.name);
    if (condition.comparison == kEqual) {
      equality += column + "=" + sqlQuote(valueOf(*lookup.inputs, condition.name)) + " and ";
      continue;
    }
    columns += column + ",";
    if (condition.comparison == kSourceTable) source = column;
  }
  columns += lookup.column(result.name);
  std::string where = equality.empty() ? "" : " where " + withoutTrailingAnd(equality);
  ResultTable rows = quota_.query("select " + columns + " from " + lookup.table + where);
  Decimal total;
  int k = rows.empty() || source.empty() ? -1 : indexOf(rows[0], toUpper(source));
  // Rows are summed only when the source column is found after at least one other column.
  if (k >= 1) {
    for (std::size_t r = 1; r < rows.size(); ++r) {
      const TextList& row = rows[r];
      std::string item = static_cast<std::size_t>(k) < row.size() ? row[k] : "";
      Decimal quantity = toNumber(static_cast<std::size_t>(k) + 1 < row.size() ? row[k + 1] : "");
      Decimal price;
      // A source cell that is not a number names an item. That item's table is read with the row's
      // values for the preceding columns, and an unknown item prices the line with a default
      // Decimal.
      if (!parseNumber(item, price)) {
        XmlNode node = XMLTools::findNode(gcTree_.root(), "node", "name", item);
        std::string itemTable = definitionCode("DJ", XMLTools::getAttr(node, "dm"));
        std::string match;
        for (int c = 0; c < k; ++c)
          match += (c ? " and " : "") + rows[0][c] + "=" + sqlQuote(row[c]);
        price = node && isIdentifier(itemTable)
                    ? toNumber(quota_.getValue("select " + source + " from " + itemTable + " where " + match))
                    : Decimal();
      }
      // Each line is an amount in cents; the total is the sum of the lines.
      total += (price * quantity).rounded(2);
      log_.info("综合单价累计：" + formatF(total));
    }
  }
  // A total with a Decimal error gives an empty value and fails the evaluation.
  return {checked(total) ? format4(total) : ""};
}

// Query values are flattened from every result entry after the first. "input" parameters take
// entered values, which must be numbers, and other parameters take query values in order. Leftover
// query values and then supplementary values follow. For example, parms [input w, select], query
// values [a, b] and supplementary [s] give [w, a, b, s].
std::string XmlWorkFlow::runRuleStep(const RuleStep& step, const QueryResults& results, const FieldMap& inputs) {
  TextList queryValues;
  for (std::size_t entry = 1; entry < results.size(); ++entry)
    queryValues.insert(queryValues.end(), results[entry].begin(), results[entry].end());
  // The first problem of an evaluation is the one the message tells: a query
  // that found no row says so even when the formula then lacks parameters.
  auto note = [this](const std::string& text) {
    if (!text.empty() && message_ == kCalculationCorrect) message_ = text;
  };
  std::size_t next = 0;
  TextList parameters;
  for (const FormulaParm& parm : step.parms) {
    if (parm.source == "input") {
      parameters.push_back(valueOf(inputs, parm.name));
      if (!typedNumber(parm.name, parameters.back())) return "";
    } else if (next < queryValues.size()) {
      parameters.push_back(queryValues[next++]);
    } else {
      // More "select" parameters than query values: the missing one reads 0.
      note(kNoValueForParameter);
      parameters.push_back("");
    }
  }
  // Query values no parameter claimed are still passed, after the named parameters.
  parameters.insert(parameters.end(), queryValues.begin() + static_cast<std::ptrdiff_t>(next), queryValues.end());
  for (const SupplementaryParm& parm : step.supplementary) parameters.push_back(parm.value);
  std::string formulaNote;
  std::optional<Decimal> result = checked(formula_.compute(step.formulaType, parameters, formulaNote));
  note(formulaNote);
  return result ? formatF(*result) : "";
}

// A condition is ungated when neither it nor the condition before it is a kAndSign. A gated
// condition applies only when andCount is 0 as it is reached, which means every kAndSign condition
// has already matched its input. For example, [A and-sign, B multiply 1.1] multiplies by 1.1 only
// when A's input equals its whereValue.
Decimal XmlWorkFlow::applySpecialConditions(const std::vector<SpecialCondition>& conditions, const FieldMap& inputs,
                                            Decimal value) {
  int andCount = 0;
  for (const SpecialCondition& condition : conditions)
    if (condition.sign == kAndSign) ++andCount;
  for (std::size_t m = 0; m < conditions.size(); ++m) {
    const SpecialCondition& condition = conditions[m];
    bool ungated = condition.sign != kAndSign && (m == 0 || conditions[m - 1].sign != kAndSign);
    int gate = ungated ? 0 : andCount;
    std::string input = valueOf(inputs, condition.name);
    if (condition.sign == kMultiValueSign) {
      // An empty input leaves the value unchanged. A non-number input turns the value into a
      // not-a-number failure, which evaluate's checked then reports.
      if (input.empty()) continue;
      std::optional<Decimal> factor = typedNumber(condition.name, input);
      value = factor ? value * *factor : Decimal::failure(DecimalError::NotANumber);
      continue;
    }
    // Matching is an exact text comparison of the input with whereValue.
    if (input.empty() || input != condition.whereValue) continue;
    if (condition.sign == kAndSign) {
      --andCount;
      continue;
    }
    // The matched condition is recorded in engineeringParams_ even when its gate then stops it
    // from changing the value.
    engineeringParams_ += "," + condition.name + "=" + condition.whereValue;
    Decimal c = toNumber(condition.signValue);
    if (gate != 0) continue;
    if (condition.sign == "乘法")
      value *= c;
    else if (condition.sign == "除法")
      value /= c;
    else if (condition.sign == "加法")
      value += c;
  }
  return value;
}

}  // namespace qw
