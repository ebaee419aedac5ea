/*
 * Holds the item logic of one ItemKind: SQL against the kind's table, level labels from a class
 * tree read from the budget database, pricing through an XmlWorkFlow followed by the definition's
 * workloads, and the booking of entered workloads in b_gzl_tmp and B_GZL. Lookups are cached per
 * object (definition rows, definitions, field types, register rows, differing flags, recorded
 * workloads), so one object should serve a single bean call. The recorded workloads link the
 * calls: recordInput adds pending inputs that ledgerStatements later books, and evaluate drops
 * that cache whenever the workflow wrote rows itself.
 */
#include "budget/ItemBook.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "budget/ParamForm.h"
#include "store/GenericInsert.h"
#include "store/Renderers.h"
#include "store/TextTools.h"

namespace qw {

namespace {

// applyWorkloads matches a workload's jsff against these texts exactly; a method matching none of
// them leaves both the amount and the running sum unchanged.
constexpr const char* kAdd = "工作量相加";
constexpr const char* kSubtract = "工作量相减";
constexpr const char* kMultiply = "乘法";
constexpr const char* kDivide = "除法";
constexpr const char* kAddTimesPrice = "工作量相加乘单价";
constexpr const char* kSubtractTimesPrice = "工作量相减乘单价";
// This method divides only when the kind sets dividendMethod; otherwise it is skipped like an
// unknown method.
constexpr const char* kDividend = "被除数";

// Column order matters: readRegisterFields reads the row by position and skips the first two
// (ysnf, ysmc), and registerCopy skips those two by name.
constexpr const char* kRegisterColumns = "ysnf,ysmc,jfdw1,jfdw2,jfdw3,yfdw1,yfdw2,yfdw3,lb1,lb2,lb3,lb4";
// The register's condition fields of the query pages, before the item's own.
constexpr const char* kRegisterConditions[] = {"YSNF", "JFDW1", "JFDW2", "JFDW3", "YFDW1", "YFDW2",
                                               "YFDW3", "LB1",   "LB2",   "LB3",   "LB4"};
// When filterOf sees this supply value it excludes one other fixed supply value instead of
// matching this one.
constexpr const char* kContractorFees = "乙方";

// Texts as the database compares them: trailing blanks do not count.
std::string comparable(const std::string& text) {
  // Only spaces are dropped, so "ab  " gives "ab", while an all-blank text makes find_last_not_of
  // return npos and gives "".
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// One budget line: the item key without its revision.
std::string lineKey(const ItemKey& line) {
  // The unit separator keeps "a"+"bc" and "ab"+"c" apart; leaving out yscs lets every revision of
  // a line share the same recorded workloads.
  return line.ysnf + '\x1f' + line.yslb + '\x1f' + line.ysmc + '\x1f' + line.gcdm;
}

}  // namespace

ItemKey ItemKey::fromForm(const FieldMap& form) {
  return {valueOf(form, "YSNF"), valueOf(form, "YSLB"), valueOf(form, "YSMC"), valueOf(form, "GCDM"),
          valueOf(form, "YSCS")};
}

ItemKey ItemKey::fromRevision(const std::string& joined) {
  // resize pads missing parts with empty texts and drops any beyond five, so "x|y" gives empty
  // ysmc, gcdm and yscs.
  TextList parts = split(joined, '|');
  parts.resize(5);
  return {parts[0], parts[1], parts[2], parts[3], parts[4]};
}

std::string ItemKey::budgetWhere() const {
  return " where ysnf=" + sqlQuote(ysnf) + " and yslb=" + sqlQuote(yslb) + " and ysmc=" + sqlQuote(ysmc);
}

std::string ItemKey::where() const {
  // Only the revision goes through sqlNumber; the four text parts are quoted.
  return budgetWhere() + " and gcdm=" + sqlQuote(gcdm) + " and yscs=" + sqlNumber(yscs);
}

bool isWholeRevision(const std::string& text) {
  std::string digits = trim(text);
  // "12" passes, while "0", "012" and ten-digit texts fail; at most nine digits keep the value
  // within a 32-bit int. Surrounding blanks are trimmed first, so " 7 " passes.
  if (digits.empty() || digits.size() > 9 || digits[0] == '0') return false;
  for (char c : digits)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

ItemBook::ItemBook(const ItemKind& kind, SQLTools& quota, SQLTools& budget)
    : kind_(kind), quota_(quota), budget_(budget) {
  // The class tree is read once, from b_xml2 in the budget database under the kind's tree key.
  tree_.loadXml(budget_.getXml("b_xml2", kind_.tree));
}

std::string ItemBook::path(const std::string& code) const { return code.empty() ? "" : tree_.treePath(code); }

TextList ItemBook::levels(const std::string& code) const {
  // Every level starts as " ", so levels below the item's own level stay blank.
  TextList labels(static_cast<std::size_t>(kind_.levels), " ");
  std::string names = path(code);
  if (names.empty()) return labels;
  // The path ends in '|', which is dropped before splitting. Each piece's first character is read
  // as a single level digit, so "2.x" fills labels[1]; pieces whose level lies outside 1..levels
  // are ignored.
  for (const std::string& piece : split(names.substr(0, names.size() - 1), '|')) {
    int level = piece.empty() ? 0 : piece[0] - '0';
    if (level >= 1 && level <= kind_.levels) labels[static_cast<std::size_t>(level - 1)] = XMLTools::withoutLevel(piece);
  }
  return labels;
}

void ItemBook::fillLevels(FieldMap& form, const std::string& code) const {
  TextList labels = levels(code);
  // Field names are the kind's level field plus a 1-based index, e.g. GC1, GC2.
  for (std::size_t i = 0; i < labels.size(); ++i) form[kind_.levelField + std::to_string(i + 1)] = labels[i];
}

std::string ItemBook::label(const std::string& code) const { return tree_.itemName(code, true); }

std::string ItemBook::nextRevision(const std::string& ysnf, const std::string& yslb, const std::string& ysmc,
                                   const std::string& gcdm) {
  std::string highest = budget_.getValue("select max(yscs) from " + std::string(kind_.table) + " where ysmc=" +
                                         sqlQuote(ysmc) + " and gcdm=" + sqlQuote(gcdm) + " and yslb=" +
                                         sqlQuote(yslb) + " and ysnf=" + sqlQuote(ysnf));
  // With a stored maximum of 3, the result is "4"; toFixed(0) prints it without decimals.
  return (toNumber(highest) + Decimal::fromInt(1)).toFixed(0);
}

std::string ItemBook::quickRevision(const FieldMap& form, const std::string& revision, const std::string& code,
                                    const std::string& yslb, const std::string& ysmc, const std::string& ysnf) {
  // "0" from the caller is the signal to look further. The form field is read as lowercase "yscs",
  // unlike ItemKey::fromForm.
  if (revision != "0") return revision;
  std::string typed = valueOf(form, "yscs");
  return typed.empty() ? nextRevision(ysnf, yslb, ysmc, code) : typed;
}

TextMap ItemBook::storedParams(const ItemKey& key) {
  TextList stored = budget_.getFirstRow("select gccs,gzlcs from " + std::string(kind_.table) + key.where());
  // A missing row yields too few columns; resize pads to two empty texts so both indexes are
  // valid.
  stored.resize(2);
  TextMap pairs = storedPairs(stored[0]);
  // Workload parameters are merged after engineering parameters, so a name present in both keeps
  // the workload value.
  for (const auto& [name, value] : storedPairs(stored[1])) pairs[name] = value;
  return pairs;
}

ItemHeading ItemBook::heading(const ItemKey& key) const {
  return {key.ysnf, key.yslb, key.ysmc, key.yscs, key.gcdm, levels(key.gcdm), &kind_};
}

const ItemBook::DefinitionRow& ItemBook::definitionRow(const std::string& code) {
  auto known = definitionRows_.find(code);
  // Each code is queried at most once per object.
  if (known != definitionRows_.end()) return known->second;
  ResultTable rows = quota_.query("select tree_type from b_xml where gcdm=" + sqlQuote(code));
  DefinitionRow row;
  // Data rows start at index 1 (readInputs skips rows[0] the same way), so a row exists only when
  // there are more than one.
  row.exists = rows.size() > 1;
  std::string type = row.exists && !rows[1].empty() ? rows[1][0] : "";
  // A missing or blank type falls back to "input"; a non-blank type is stored untrimmed.
  row.treeType = trim(type).empty() ? "input" : type;
  return definitionRows_[code] = row;
}

std::string ItemBook::treeType(const std::string& code) { return definitionRow(code).treeType; }

bool ItemBook::hasDefinitionRow(const std::string& code) { return definitionRow(code).exists; }

std::optional<ItemBook::Loaded> ItemBook::definitionOf(const std::string& code) {
  auto known = definitions_.find(code);
  if (known != definitions_.end()) return known->second;
  // A failed load is cached as nullopt too, so a bad code is not retried within this object.
  return definitions_[code] = loadDefinition(code);
}

std::optional<ItemBook::Loaded> ItemBook::loadDefinition(const std::string& code) {
  // Codes shorter than three characters never have a definition.
  if (code.size() < 3) return std::nullopt;
  Loaded loaded;
  loaded.resolvedCode = definitionCode(kind_.definitionPrefix, code);
  if (!loaded.own.loadTree(quota_.getXml("b_xml", loaded.resolvedCode))) return std::nullopt;
  loaded.resolved = loaded.own;
  DefinitionReader reader(loaded.own.root());
  // A non-clone definition resolves to itself. A clone keeps its own tree in own, and resolved is
  // replaced by the tree of the code it refers to.
  if (reader.treeType() != kTreeClone) return loaded;
  std::string referred = reader.clone();
  // If a clone's target cannot be named or read, the whole result is nullopt, not the clone alone.
  if (referred.size() < 3) return std::nullopt;
  loaded.resolvedCode = definitionCode(kind_.definitionPrefix, referred);
  XMLTools target;
  if (!target.loadTree(quota_.getXml("b_xml", loaded.resolvedCode))) return std::nullopt;
  loaded.resolved = target;
  return loaded;
}

WorkloadResult ItemBook::applyWorkloads(XmlWorkFlow& workflow, const Decimal& start,
                                        const std::vector<Workload>& workloads, const FieldMap& form,
                                        const ItemKey& line, const std::string& gc1) {
  WorkloadResult result;
  result.amount = start;
  // gzlcs starts with the engine's workload parameters, and each entered workload is appended as
  // ",name=value".
  result.gzlcs = workflow.workloadParams();
  FieldMap inputs = XmlWorkFlow::collectInputs(form);
  FieldMap recorded;
  Decimal sum;
  for (const Workload& workload : workloads) {
    // A value the workflow collected from the form takes precedence over the raw form field of the
    // same name.
    std::string text = inputs.count(workload.name) ? inputs[workload.name] : valueOf(form, workload.name);
    // A blank entry counts as a default Decimal, the value sum starts from. Unparsable text stops
    // at once with NotANumber, before anything is saved.
    std::optional<Decimal> entered = trim(text).empty() ? Decimal() : Decimal::parse(text);
    if (!entered) {
      result.status = WorkloadStatus::NotANumber;
      return result;
    }
    Decimal v = *entered;
    // The recorded text and the gzlcs entry keep the value as entered; minValue raises only the
    // number used in the arithmetic. With a minimum of 10 and an entry of 4, gzlcs shows 4.0000
    // but 10 is applied.
    recorded[workload.name] = text;
    result.gzlcs += (result.gzlcs.empty() ? "" : ",") + workload.name + "=" + format4(v);
    if (!workload.minValue.empty() && v < toNumber(workload.minValue)) v = toNumber(workload.minValue);
    const std::string& method = workload.jsff;
    bool divides = method == kDivide || (method == kDividend && kind_.dividendMethod);
    // For kDivide the entered value is the divisor, and for kDividend the running amount is. Zero
    // is checked before either division runs.
    Decimal divisor = method == kDivide ? v : result.amount;
    if (divides && divisor.isZero()) {
      result.status = WorkloadStatus::DivisionByZero;
      return result;
    }
    // Add and subtract only accumulate; the sum reaches the amount only through a later
    // times-price step. Example: price 5, add 3, add 2, then kAddTimesPrice 1 gives (1+5)×5 = 30,
    // and the sum is reset.
    if (method == kAdd) {
      sum = sum + v;
    } else if (method == kSubtract) {
      sum = sum - v;
    } else if (method == kMultiply) {
      result.amount = v * result.amount;
    } else if (method == kDivide) {
      result.amount = result.amount / v;
    } else if (method == kDividend && kind_.dividendMethod) {
      result.amount = v / result.amount;
    } else if (method == kAddTimesPrice) {
      result.amount = (v + sum) * result.amount;
      sum = Decimal();
    } else if (method == kSubtractTimesPrice) {
      result.amount = (sum - v) * result.amount;
      sum = Decimal();
    }
  }
  // Inputs are saved only when every workload parsed and no division by zero occurred; the early
  // returns skip this.
  workflow.saveWorkloadInputs(recorded, line.ysnf, line.yslb, line.ysmc, gc1, line.gcdm);
  return result;
}

PricedItem ItemBook::evaluate(XmlWorkFlow& workflow, const FieldMap& form, const ItemKey& line,
                              const std::string& levelOne) {
  // The write count is compared before and after, because evaluateLine gives no other sign that
  // rows were stored.
  std::size_t writes = workflow.recordingWrites();
  PricedItem priced = evaluateLine(workflow, form, line, levelOne);
  // The workflow stores what it records at once: after it wrote, the lines
  // are read again.
  if (workflow.recordingWrites() != writes) recorded_.clear();
  return priced;
}

PricedItem ItemBook::evaluateLine(XmlWorkFlow& workflow, const FieldMap& form, const ItemKey& line,
                                  const std::string& levelOne) {
  PricedItem priced;
  // The definition key is built from the kind's prefix and the line's code; the getters that
  // follow read what this call left in the workflow.
  priced.priceText = workflow.countQuota(form, definitionCode(kind_.definitionPrefix, line.gcdm), line.gcdm, levelOne,
                                         line.ysmc, line.yslb, line.ysnf);
  priced.quotaUnit = workflow.quotaUnit();
  priced.quotaNumber = workflow.quotaNumber();
  priced.description = workflow.description();
  priced.formulaDescription = workflow.formulaDescription();
  priced.engineeringParams = workflow.engineeringParams();
  priced.winter = workflow.winterSurcharge();
  priced.night = workflow.nightSurcharge();
  priced.interference = workflow.interferenceSurcharge();
  std::optional<Decimal> price = Decimal::parse(priced.priceText);
  // A workflow failure overrides a parsable price. The engine's message is copied only in that
  // case.
  if (!price || workflow.failed()) {
    priced.status = PriceStatus::PriceNotANumber;
    if (workflow.failed()) priced.engineMessage = workflow.message();
    return priced;
  }
  priced.price = *price;
  std::optional<Loaded> definition = definitionOf(line.gcdm);
  std::vector<Workload> workloads;
  // Workloads come from the definition's own tree, not the resolved clone target. With no
  // definition or no workloads the list is empty, and the amount equals the price.
  if (definition) workloads = DefinitionReader(definition->own.root()).workloads().value_or(std::vector<Workload>{});
  WorkloadResult applied = applyWorkloads(workflow, priced.price, workloads, form, line, levelOne);
  priced.amount = applied.amount;
  priced.gzlcs = applied.gzlcs;
  // On a failure status the amount still holds the value computed up to the failing workload.
  if (applied.status == WorkloadStatus::NotANumber) priced.status = PriceStatus::WorkloadNotANumber;
  if (applied.status == WorkloadStatus::DivisionByZero) priced.status = PriceStatus::DivisionByZero;
  return priced;
}

std::vector<ItemBook::RecordedInput> ItemBook::readInputs(const ItemKey& line) {
  // The line is matched without its revision, so every revision of the line reads the same inputs.
  ResultTable rows = budget_.query("select gzl_mc,gzl,gc1 from b_gzl_tmp where ysmc=" + sqlQuote(line.ysmc) +
                                   " and gcdm=" + sqlQuote(line.gcdm) + " and yslb=" + sqlQuote(line.yslb) +
                                   " and ysnf=" + sqlQuote(line.ysnf));
  std::vector<RecordedInput> inputs;
  for (std::size_t r = 1; r < rows.size(); ++r)
    if (rows[r].size() >= 3) inputs.push_back({rows[r][0], rows[r][1], rows[r][2]});
  return inputs;
}

TextList ItemBook::ledgerStatements(const FieldMap& form) {
  ItemKey key = ItemKey::fromForm(form);
  // The cache may hold inputs that recordInput has not stored yet, so these statements book them
  // as well.
  auto pending = recorded_.find(lineKey(key));
  if (pending == recorded_.end()) pending = recorded_.emplace(lineKey(key), readInputs(key)).first;
  const std::vector<RecordedInput>& inputs = pending->second;
  // B_GZL field types are read once per object.
  if (ledgerTypes_.empty()) ledgerTypes_ = budget_.getFieldTypes("B_GZL");
  TextList statements;
  for (const RecordedInput& input : inputs) {
    // Non-numeric values are not booked. The delete before each insert makes re-booking a name for
    // the same revision replace its row.
    if (!Decimal::parse(input.value)) continue;
    statements.push_back("delete from B_GZL where ysmc=" + sqlQuote(key.ysmc) + " and yscs=" + sqlNumber(key.yscs) +
                         " and gcdm=" + sqlQuote(key.gcdm) + " and GZL_MC=" + sqlQuote(input.name) +
                         " and yslb=" + sqlQuote(key.yslb) + " and ysnf=" + sqlQuote(key.ysnf));
    FieldMap ledger{{"YSNF", key.ysnf}, {"YSMC", key.ysmc}, {"GC1", input.gc1},     {"YSLB", key.yslb},
                    {"YSCS", key.yscs}, {"GCDM", key.gcdm}, {"DELB", kind_.ledgerKind}, {"GZL_MC", input.name},
                    {"GZL", input.value}};
    statements.push_back(buildInsert(ledgerTypes_, "B_GZL", ledger));
  }
  return statements;
}

void ItemBook::recordInput(const ItemKey& line, const std::string& gc1, const std::string& name,
                           const std::string& value, TextList& statements) {
  Decimal number;
  // An empty name, a blank or unparsable value, or a number that is not ok records nothing.
  if (name.empty() || trim(value).empty() || !parseNumber(value, number) || !number.ok()) return;
  std::string key = lineKey(line);
  auto found = recorded_.find(key);
  if (found == recorded_.end()) found = recorded_.emplace(key, readInputs(line)).first;
  std::vector<RecordedInput>& inputs = found->second;
  auto same = std::find_if(inputs.begin(), inputs.end(), [&](const RecordedInput& input) {
    // Names and level texts are compared ignoring trailing blanks, as the database compares them.
    return comparable(input.name) == comparable(name) && comparable(input.gc1) == comparable(gc1);
  });
  std::string text = formatF(number);
  // The formatted text is both compared and stored, so entering an unchanged value adds no
  // statement.
  if (same != inputs.end() && same->value == text) return;
  std::string where = " where gzl_mc=" + sqlQuote(name) + " and ysmc=" + sqlQuote(line.ysmc) + " and gc1=" +
                      sqlQuote(gc1) + " and yslb=" + sqlQuote(line.yslb) + " and ysnf=" + sqlQuote(line.ysnf) +
                      " and gcdm=" + sqlQuote(line.gcdm);
  if (same != inputs.end()) {
    statements.push_back("update b_gzl_tmp set gzl=" + text + where);
    // The cached value is updated so that a repeat of this call returns early.
    same->value = text;
    return;
  }
  statements.push_back("insert into b_gzl_tmp (ysmc,gc1,gcdm,gzl_mc,gzl,ysnf,yslb) values(" + sqlQuote(line.ysmc) +
                       "," + sqlQuote(gc1) + "," + sqlQuote(line.gcdm) + "," + sqlQuote(name) + "," + text + "," +
                       sqlQuote(line.ysnf) + "," + sqlQuote(line.yslb) + ")");
  // Appending to the cache makes a later call for the same name and level produce an update
  // instead of a second insert.
  inputs.push_back({name, text, gc1});
}

ValuesRow ItemBook::valuesRow(const FieldMap& values, const ItemKey& line) const {
  ValuesRow row;
  // Example: GZL 2.5 and DJ 4 give an amount of 10.
  row.amount = toNumber(valueOf(values, "GZL")) * toNumber(valueOf(values, "DJ"));
  FieldMap& form = row.form;
  fillLevels(form, line.gcdm);
  for (const char* field : {"DJ", "DEBH", "GZLCS", "GCCS", "LB5", "GYLB"}) form[field] = valueOf(values, field);
  // The stored unit DJDW goes into the kind's own unit field.
  form[kind_.unitField] = valueOf(values, "DJDW");
  // fillAmount empties the adjustment, coefficient and note, and sets the budget and code; JSGS is
  // then emptied and the line's revision set.
  fillAmount(form, row.amount, line);
  form["JSGS"] = "";
  form["YSCS"] = line.yscs;
  return row;
}

std::string ItemBook::formatAmount(const Decimal& amount) const {
  // Any value of amountDecimals other than 2 prints four decimals.
  return kind_.amountDecimals == 2 ? format2(amount) : format4(amount);
}

void ItemBook::fillAmount(FieldMap& form, const Decimal& amount, const ItemKey& line) const {
  form[kind_.amountField] = formatAmount(amount);
  // The chained assignment empties all four fields.
  form[kind_.adjustmentField] = form[kind_.coefficientField] = form["BZ"] = "";
  form["GCDM"] = line.gcdm;
  form["YSLB"] = line.yslb;
  form["YSNF"] = line.ysnf;
  form["YSMC"] = line.ysmc;
}

// The register row is read once per budget: a bean call does not change it
// while it builds its statements.
FieldMap ItemBook::registerFields(const ItemKey& key) {
  // The key holds only year and name, so all categories of a budget share one register row.
  std::string budget = key.ysnf + '\x1f' + key.ysmc;
  auto known = registers_.find(budget);
  if (known == registers_.end()) known = registers_.emplace(budget, readRegisterFields(key)).first;
  return known->second;
}

FieldMap ItemBook::readRegisterFields(const ItemKey& key) {
  TextList row = budget_.getFirstRow(std::string("select ") + kRegisterColumns + " from b_djb where ysnf=" +
                                     sqlQuote(key.ysnf) + " and ysmc=" + sqlQuote(key.ysmc));
  FieldMap fields;
  // No row, or a row whose ysnf and ysmc are both empty, gives no fields; registerCopy reads that
  // as no register.
  if (row.size() < 12 || (row[0].empty() && row[1].empty())) return fields;
  TextList names = split(toUpper(kRegisterColumns), ',');
  // Names are upper-cased to match form fields such as JFDW1.
  for (std::size_t i = 2; i < names.size(); ++i) fields[names[i]] = row[i];
  return fields;
}

std::optional<RegisterCopy> ItemBook::registerCopy(const ItemKey& key) {
  FieldMap fields = registerFields(key);
  if (fields.empty()) return std::nullopt;
  // Only the rows that differ are written: a save must not rewrite every
  // item of a large budget.
  std::string sets, differs;
  for (const std::string& column : split(kRegisterColumns, ',')) {
    if (column == "ysnf" || column == "ysmc") continue;
    std::string value = sqlQuote(fields[toUpper(column)]);
    sets += (sets.empty() ? "" : ",") + column + "=" + value;
    // "is distinct from" also counts a NULL column as differing from a value, which "<>" would
    // not. One column gives "(jfdw1 is distinct from 'x')".
    differs += (differs.empty() ? "" : " or ") + column + " is distinct from " + value;
  }
  return RegisterCopy{std::move(fields), "(" + differs + ")", "update " + std::string(kind_.table) + " set " + sets};
}

// where must begin with " where"; appending differs restricts the update to rows that hold other
// values.
std::string RegisterCopy::update(const std::string& where) const { return assignment + where + " and " + differs; }

std::optional<std::string> ItemBook::registerUpdate(const ItemKey& key) {
  std::optional<RegisterCopy> copy = registerCopy(key);
  if (!copy || !rowsDiffer(key, *copy)) return std::nullopt;
  return copy->update(key.budgetWhere());
}

// Whether stored rows of the budget hold other values than its register,
// read once per bean call like the register. Items whose sums the database
// keeps tell it from their few sum rows; any other kind, or a failed
// reading, is taken to differ.
bool ItemBook::rowsDiffer(const ItemKey& key, const RegisterCopy& copy) {
  // A kind with an empty sums table name always counts as differing.
  if (*kind_.sums == '\0') return true;
  auto known = differing_.find(key.budgetWhere());
  if (known != differing_.end()) return known->second;
  ResultTable rows =
      budget_.query("select first 1 1 from " + std::string(kind_.sums) + key.budgetWhere() + " and " + copy.differs);
  return differing_[key.budgetWhere()] = rows.size() != 1;
}

std::string ItemBook::insertStatement(const FieldMap& values) {
  if (fieldTypes_.empty()) fieldTypes_ = budget_.getFieldTypes(kind_.table);
  return buildInsert(fieldTypes_, kind_.table, values);
}

std::string ItemBook::derivedAmount(const FieldMap& form) const {
  // Example: amount 100, adjustment 20, coefficient 0.5 gives "60.000000"; a zero or blank
  // coefficient leaves "120.000000".
  Decimal amount = toNumber(valueOf(form, kind_.amountField));
  std::string adjustment = valueOf(form, kind_.adjustmentField);
  if (!adjustment.empty()) amount = amount + toNumber(adjustment);
  Decimal coefficient = toNumber(valueOf(form, kind_.coefficientField));
  if (!coefficient.isZero()) amount = coefficient * amount;
  return amount.toFixed(6);
}

std::string ItemBook::leafList(const FieldMap& session) {
  std::string levelField = kind_.levelField;
  // The level-1 class comes from the session's first level field, e.g. GC1, and is looked up as
  // the node named "1." + that value.
  std::string top = valueOf(session, levelField + "1");
  ItemListRequest request;
  XmlNode topNode = XMLTools::findNode(tree_.root(), "node", "name", "1." + top);
  // Tree types are read once for all codes and looked up by upper-cased code.
  TextMap treeTypes = quota_.getUpperMap("select gcdm,tree_type from b_xml");
  if (topNode) {
    std::function<void(XmlNode)> walk = [&](XmlNode parent) {
      for (XmlNode child : parent.children("node")) {
        // Nodes with children are only descended, so only leaves are listed, in tree order. The
        // four parallel lists are filled together and stay the same length.
        if (child.child("node")) {
          walk(child);
          continue;
        }
        std::string code = XMLTools::getAttr(child, "dm");
        std::string type = valueOf(treeTypes, toUpper(code));
        request.leaves.codes.push_back(code);
        request.leaves.names.push_back(XMLTools::withoutLevel(XMLTools::getAttr(child, "name")));
        request.leaves.paths.push_back(XMLTools::pathOf(child));
        // Same "input" fallback as definitionRow.
        request.leaves.treeTypes.push_back(trim(type).empty() ? "input" : type);
      }
    };
    walk(topNode);
  }
  request.menuTypes = quota_.getUpperMap("select gcdm,menu_type from b_xml");
  // Rows whose tree_type is 'sfee' are left out of the item list.
  request.sql = "select yslb,yscs," + std::string(kind_.derivedField) + " from " + kind_.table +
                " where ysmc=" + sqlQuote(valueOf(session, "LIST")) + " and " + levelField + "1=" +
                sqlQuote(top) + " and yslb=" + sqlQuote(valueOf(session, "YSLB")) +
                " and ysnf=" + sqlQuote(valueOf(session, "YSNF")) + " and tree_type!='sfee'";
  request.notSummed = kind_.notSummed;
  request.table = kind_.table;
  request.ysmc = valueOf(session, "LIST");
  request.yslb = valueOf(session, "YSLB");
  request.prefix = kind_.pagePrefix;
  return Renderers(budget_).getItemList(request);
}

std::string ItemBook::recordView(const ItemKey& key) {
  return Renderers(budget_).getRecordView(
      "select " + std::string(kind_.recordColumns) + " from " + kind_.table + key.where(), kind_.table);
}

std::string ItemBook::listing(const FieldMap& form, std::string& sql) {
  // The query is handed back through sql as well as run, so the caller sees exactly what was
  // rendered.
  sql = "select " + std::string(kind_.listColumns) + " from " + kind_.table + filterOf(form) + " order by " +
        kind_.listOrder;
  return Renderers(budget_).getSumGrid(sql, kind_.table, "");
}

std::string ItemBook::filterOf(const FieldMap& form) const {
  std::string condition;
  auto add = [&](const std::string& piece) { condition += (condition.empty() ? "" : " and ") + piece; };
  // Empty fields add no condition, and the filled ones are joined with "and".
  auto addFilled = [&](const std::string& field) {
    std::string value = valueOf(form, field);
    if (!value.empty()) add(field + "=" + sqlQuote(value));
  };
  // Conditions follow a fixed order: register fields, material, levels, YSLB, the budget name,
  // then supply.
  for (const char* field : kRegisterConditions) addFilled(field);
  if (*kind_.materialField) addFilled(kind_.materialField);
  for (int level = 1; level <= kind_.levels; ++level) addFilled(kind_.levelField + std::to_string(level));
  addFilled("YSLB");
  std::string budget = valueOf(form, "LIST");
  // The budget name comes from the form's LIST field but filters the YSMC column.
  if (!budget.empty()) add("YSMC=" + sqlQuote(budget));
  std::string supply = *kind_.supplyField ? valueOf(form, kind_.supplyField) : "";
  if (supply == kContractorFees)
    add(std::string(kind_.supplyField) + "!='甲供'");
  else if (!supply.empty())
    add(std::string(kind_.supplyField) + "=" + sqlQuote(supply));
  // A form with nothing filled gives "", so the listing is unfiltered.
  return condition.empty() ? "" : " where " + condition;
}

}  // namespace qw
