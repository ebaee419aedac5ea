// Fee items: pricing, and the three changes insert, update and delete.
#include "budget/YsFy.h"

#include "budget/ParamForm.h"

#include "quota/Definition.h"
#include "store/TextTools.h"

namespace qw {

namespace {

// Marks a definition that prices a composite unit price; pricesComposite compares it with the
// first result's number or name.
constexpr const char* kComposite = "综合单价";
constexpr const char* kLabour = "人工费";
constexpr const char* kMachinery = "机械费";
constexpr const char* kMaterial = "材料";

// Typed amounts must be numbers; an empty field counts as 0.
bool amountsAreNumbers(const FieldMap& form) {
  // Each of the four amount fields must parse as a Decimal, but a field that is blank after
  // trimming passes.
  for (const char* field : {"DJ", "FY", "TZ_FY", "TZ_XS"}) {
    std::string text = valueOf(form, field);
    if (!trim(text).empty() && !Decimal::parse(text)) return false;
  }
  return true;
}

// Only one leading comma is dropped: ",a,b" gives "a,b", while ",,a" gives ",a".
std::string withoutLeadingComma(const std::string& text) { return startsWith(text, ",") ? text.substr(1) : text; }

// The first result of a definition's query step, which says whether it
// prices a composite unit price.
std::optional<QueryStep> queryStepOf(const XMLTools& definition) {
  // Only step 1 of the definition's formula is read; with no body there the result is nullopt.
  DefinitionReader reader(definition.root());
  XmlNode body = DefinitionReader::stepBody(reader.formula(), 1);
  return body ? DefinitionReader::queryStep(body) : std::nullopt;
}

bool pricesComposite(const std::optional<QueryStep>& step) {
  // Only the first result decides, so a composite result listed second is not detected.
  if (!step || step->results.empty()) return false;
  return step->results.front().resultNum == kComposite || step->results.front().name == kComposite;
}

}  // namespace

YsFy::YsFy(SQLTools& quota, SQLTools& budget)
    : budget_(budget),
      quota_(quota),
      items_(kFeeItems, quota, budget),
      workflow_(quota, budget),
      log_(budget.workingDirectory()) {}

PricedItem YsFy::priceItem(const FieldMap& form, const ItemKey& line, const std::string& gc1) {
  // The engine's result is returned unchanged unless it is Priced with a zero price.
  PricedItem priced = items_.evaluate(workflow_, form, line, gc1);
  if (priced.status != PriceStatus::Priced || !priced.price.isZero()) return priced;
  std::optional<ItemBook::Loaded> definition = items_.definitionOf(line.gcdm);
  // A composite unit price of 0 gives nothing to split by.
  if (definition && pricesComposite(queryStepOf(definition->resolved))) priced.status = PriceStatus::ZeroCompositePrice;
  return priced;
}

bool YsFy::buildFeeRowStatements(FieldMap& form, TextList& statements) {
  // Fee rows are stored by a caller's batch and followed by recomputeRateFees, which copies no
  // register, so the register update must go into these statements.
  return buildRowStatements(form, statements, RegisterCopying::ByTheBatch);
}

bool YsFy::buildRowStatements(FieldMap& form, TextList& statements, RegisterCopying copying) {
  form["GZLCS"] = withoutLeadingComma(valueOf(form, "GZLCS"));
  form["GCCS"] = withoutLeadingComma(valueOf(form, "GCCS"));
  // An empty GYLB is stored as one space, because the rate reading treats an empty stored value as
  // NULL.
  if (valueOf(form, "GYLB").empty()) form["GYLB"] = " ";
  // YS_FY is derived first because ledgerStatements and insertStatement both read it from the
  // form.
  form["YS_FY"] = items_.derivedAmount(form);
  ItemKey key = ItemKey::fromForm(form);
  TextList ledger = items_.ledgerStatements(form);
  statements.insert(statements.end(), ledger.begin(), ledger.end());
  form["TREE_TYPE"] = items_.treeType(key.gcdm);
  // The rows of this store carry the register's values from the start, so
  // that the reading after it finds nothing to copy unless older rows differ.
  std::optional<RegisterCopy> copy = items_.registerCopy(key);
  // Register values replace whatever the form holds in the same columns.
  if (copy)
    for (const auto& [column, value] : copy->fields) form[column] = value;
  statements.push_back(items_.insertStatement(form));
  // With AfterTheStore no update is added here; storeAndRecompute applies the register after a
  // successful store.
  if (copying == RegisterCopying::ByTheBatch)
    if (std::optional<std::string> update = items_.registerUpdate(key)) statements.push_back(*update);
  // The split runs last, so the fy reset and the component inserts follow the item's own insert in
  // the same batch; false here refuses the whole save.
  return splitCompositePrice(form, statements);
}

bool YsFy::splitCompositePrice(const FieldMap& form, TextList& statements) {
  ItemKey key = ItemKey::fromForm(form);
  if (!items_.hasDefinitionRow(key.gcdm)) return true;
  std::optional<ItemBook::Loaded> definition = items_.definitionOf(key.gcdm);
  std::optional<QueryStep> step = definition ? queryStepOf(definition->resolved) : std::nullopt;
  // pricesComposite is true only when a definition was loaded; the resolved code must be an
  // identifier because it is used as a table name.
  if (!pricesComposite(step) || !isIdentifier(definition->resolvedCode)) return true;

  Decimal total = toNumber(valueOf(form, "YS_FY"));
  Decimal price = toNumber(valueOf(form, "DJ"));
  // A composite price of 0 gives no quantity to split by.
  if (price.isZero()) return false;
  // For example, YS_FY 1000 and DJ 250 give a quantity of 4, which scales every component's unit
  // price.
  Decimal quantity = total / price;

  const std::string& table = definition->resolvedCode;
  TextMap columns = quota_.getMap("select field_china,field_name from b_data_dic2 where table_name=" + sqlQuote(table));
  TextMap entered = storedPairs(valueOf(form, "GCCS"));
  std::string equality, selected, source;
  // Conditions compared by equality filter the quota table on the values entered in GCCS; every
  // other condition adds a selected column, and the one marked as the value source becomes source.
  for (const QueryCondition& condition : step->conditions) {
    std::string column = valueOf(columns, condition.name);
    if (!isIdentifier(column)) continue;
    if (condition.comparison == "等于") {
      equality += (equality.empty() ? "" : " and ") + column + "=" + sqlQuote(valueOf(entered, condition.name));
      continue;
    }
    selected += column + ",";
    if (condition.comparison == "取值来源表") source = column;
  }
  std::string priced = valueOf(columns, step->results.front().name);
  std::string unit = valueOf(columns, "定额单位");
  // Without a source column or a priced column there is nothing to split, and the item is kept as
  // it is.
  if (source.empty() || !isIdentifier(priced)) return true;
  // The unit, when present, is selected last, so row.back() reads it for DJDW.
  selected += priced + (isIdentifier(unit) ? "," + unit : "");
  ResultTable rows = quota_.query("select " + selected + " from " + table + (equality.empty() ? "" : " where " + equality));
  // k is the source column's position in the upper-cased header row; the columns before it are the
  // other selected conditions.
  int k = rows.empty() ? -1 : indexOf(rows[0], toUpper(source));
  // At least one data row is needed besides the header.
  if (k < 0 || rows.size() < 2) return true;

  // The item's own fee is set to 0, so the class total is carried by its component rows.
  statements.push_back("update B_YS_FYB set fy=0" + key.where());
  TextList levels = items_.levels(key.gcdm);
  std::size_t deepest = 0;
  // deepest counts levels through the last non-blank one: with levels A, B, " " it is 2, so a
  // component's column 0 lands in GC3, and no column goes past GC9.
  for (std::size_t i = 0; i < levels.size(); ++i)
    if (levels[i] != " ") deepest = i + 1;
  Decimal running;
  std::size_t n = rows.size() - 1;
  for (std::size_t i = 1; i <= n; ++i) {
    const TextList& row = rows[i];
    auto at = [&](std::size_t c) { return c < row.size() ? row[c] : std::string(); };
    // The component's price times the value in the column after the source, rounded to 2 places.
    Decimal unitPrice = componentPrice(rows[0], row, k, source) * toNumber(at(static_cast<std::size_t>(k) + 1));
    unitPrice = unitPrice.rounded(2);
    // The last component takes the remainder, so the components always add up to total: 100 over
    // three components at 33.33 each leaves 33.34 for the last.
    Decimal fee = i == n ? total - running : (unitPrice * quantity).rounded(2);
    FieldMap component = form;
    component["TZ_FY"] = component["TZ_XS"] = component["YS_FY"] = "";
    component["YSCS"] = std::to_string(i);
    // Components are numbered 1 to n under the code gcdm+yscs, which removalStatements deletes
    // with the item.
    component["GCDM"] = key.gcdm + key.yscs;
    component["DJDW"] = isIdentifier(unit) ? row.back() : "";
    for (int c = 0; c < k && deepest + static_cast<std::size_t>(c) < 9; ++c)
      component["GC" + std::to_string(deepest + static_cast<std::size_t>(c) + 1)] = at(static_cast<std::size_t>(c));
    // The category is read from the first column only when columns precede the source.
    std::string category = k > 0 ? trim(at(0)) : "";
    component["LB5"] = category == kLabour || category == kMachinery ? category : kMaterial;
    component["DJ"] = format2(unitPrice);
    component["FY"] = format2(fee);
    statements.push_back(items_.insertStatement(component));
    running = running + fee;
  }
  return true;
}

// A component's price: a number as listed, or the name of an engineering
// item whose own quota table holds the price for the component's columns.
Decimal YsFy::componentPrice(const TextList& header, const TextList& row, int k, const std::string& source) {
  std::string listed = static_cast<std::size_t>(k) < row.size() ? row[static_cast<std::size_t>(k)] : "";
  // A listed number is taken as it is; any other text is treated as an item name.
  if (std::optional<Decimal> price = Decimal::parse(listed)) return *price;
  XmlNode item = XMLTools::findNode(items_.tree().root(), "node", "name", listed);
  std::string itemTable = item ? definitionCode("DJ", XMLTools::getAttr(item, "dm")) : "";
  // An unknown item or a table code that is not an identifier gives a price of 0.
  if (!isIdentifier(itemTable)) return Decimal();
  std::string match;
  // The row's values in the columns before k select the item table's row.
  for (int c = 0; c < k && static_cast<std::size_t>(c) < row.size(); ++c)
    match += (c ? " and " : "") + header[static_cast<std::size_t>(c)] + "=" + sqlQuote(row[static_cast<std::size_t>(c)]);
  if (match.empty()) return Decimal();
  return toNumber(quota_.getValue("select " + source + " from " + itemTable + " where " + match));
}

TextList YsFy::removalStatements(const ItemKey& key) {
  std::string components = key.budgetWhere() + " and gcdm=" + sqlQuote(key.gcdm + key.yscs);
  // The item's row, its composite components and its booked workloads go together.
  return {"delete from B_YS_FYB" + key.where(), "delete from B_YS_FYB" + components, "delete from B_GZL" + key.where()};
}

bool YsFy::insert(FieldMap form, TextList statements) {
  ItemKey key = ItemKey::fromForm(form);
  // A revision that is not whole or an amount that does not parse is refused before anything runs.
  if (!isWholeRevision(key.yscs) || !amountsAreNumbers(form)) return false;
  if (!buildRowStatements(form, statements, RegisterCopying::AfterTheStore)) return false;
  return storeAndRecompute(key, statements);
}

bool YsFy::update(FieldMap form) {
  ItemKey key = ItemKey::fromForm(form);
  if (!isWholeRevision(key.yscs) || !amountsAreNumbers(form)) return false;
  // The old revision's rows are removed in the same batch that stores the new ones, so a failure
  // keeps the old item.
  TextList statements = removalStatements(key);
  if (!buildRowStatements(form, statements, RegisterCopying::AfterTheStore)) return false;
  return storeAndRecompute(key, statements);
}

// A store that failed changed nothing, so the register is copied only
// after one that succeeded.
bool YsFy::storeAndRecompute(const ItemKey& key, const TextList& statements) {
  bool stored = budget_.executeBatch(statements);
  // The rate fees are recomputed even when the store failed.
  recomputeClass(key, classOf(key), stored ? RegisterCopying::AfterTheStore : RegisterCopying::ByTheBatch);
  return stored;
}

bool YsFy::del(const FieldMap& form) {
  ItemKey key = ItemKey::fromForm(form);
  if (!isWholeRevision(key.yscs)) return false;
  // The class is read before the row goes, so that deleting the last
  // revision of a code still recomputes its rate fees.
  std::string gc1 = classOf(key);
  bool removed = budget_.executeBatch(removalStatements(key));
  // Recompute runs whether or not the removal succeeded.
  recomputeClass(key.ysnf, key.yslb, key.ysmc, gc1);
  return removed;
}

std::string YsFy::classOf(const ItemKey& key) {
  // The class is the code's first level label from the item tree; when that is blank it is read
  // from a stored row of the code.
  std::string gc1 = items_.levels(key.gcdm).front();
  if (trim(gc1).empty())
    gc1 = budget_.getValue("select gc1 from B_YS_FYB" + key.budgetWhere() + " and gcdm=" + sqlQuote(key.gcdm));
  return gc1;
}

}  // namespace qw
