// Fee items: quick entry and the rate fees that follow every change.
#include <map>

#include "budget/YsFy.h"
#include "quota/RateCondition.h"
#include "store/TextTools.h"

namespace qw {

namespace {

constexpr const char* kRateType = "rate";
constexpr const char* kClientSupplied = "甲供";
constexpr const char* kContractorSupplied = "乙供";

std::string groupColumns() {
  std::string columns;
  for (const std::string& column : RateCondition::columns()) columns += (columns.empty() ? "" : ",") + column;
  return columns;
}

std::string withoutTrailingBlanks(const std::string& text) {
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// A rate piece "^name|^jsff|^attribute|^value": its parts without their marks.
TextList rateFactor(const std::string& piece) {
  TextList parts = split(piece, '|');
  for (std::string& part : parts) part = part.empty() ? part : part.substr(1);
  parts.resize(4);
  return parts;
}

std::string afterMark(const TextList& pieces, std::size_t index) {
  return index < pieces.size() && !pieces[index].empty() ? pieces[index].substr(1) : "";
}

// The stored row of a rate fee, to tell whether it changes.
struct StoredRate {
  Decimal amount;
  std::string jsgs, gylb;
  TextList levels;
};

// Where a rate fee's row stands: the supply its class path names and the
// labels of its levels.
struct RatePlace {
  std::string supply;
  TextList levels;
};

RatePlace placeOf(const std::string& gcAll) {
  RatePlace place{" ", TextList(9, " ")};
  if (gcAll.size() > 1 && gcAll.find(kContractorSupplied, 1) != std::string::npos)
    place.supply = kContractorSupplied;
  else if (gcAll.size() > 1 && gcAll.find(kClientSupplied, 1) != std::string::npos)
    place.supply = kClientSupplied;
  std::string names = gcAll.ends_with("|") ? gcAll.substr(0, gcAll.size() - 1) : gcAll;
  for (const std::string& piece : split(names, '|')) {
    int level = piece.size() > 2 ? piece[0] - '0' : 0;
    if (level >= 1 && level <= 9) place.levels[static_cast<std::size_t>(level - 1)] = XMLTools::withoutLevel(piece);
  }
  return place;
}

// A rate definition as one recomputation reads it.
struct RatePlan {
  const TextList* rate = nullptr;  // gcdm, sum_fields, bz, gc_all, menu_type
  TextList pieces;                 // sum_fields at its '@'
  // The level column and label of each listed code, when it has no condition.
  std::vector<std::pair<std::size_t, std::string>> listed;
  std::optional<RateCondition> condition;
  bool readable = true;   // false: a condition outside the grammar
  std::size_t firstSum = 0;  // its sums in the database's row of sums
};

RatePlan planOf(const TextList& rate, const XMLTools& tree, Log& log) {
  RatePlan plan;
  plan.rate = &rate;
  plan.pieces = split(rate[1], '@');
  std::string condition = afterMark(plan.pieces, 1);
  if (trim(condition).empty()) {
    for (const std::string& listed : split(afterMark(plan.pieces, 0), ',')) {
      XmlNode item = tree.findItem(listed);
      std::string name = XMLTools::getAttr(item, "name");
      int level = name.size() > 2 ? name[0] - '0' : 0;
      if (!item || level < 1 || level > 9) continue;
      plan.listed.push_back({static_cast<std::size_t>(level - 1), withoutTrailingBlanks(XMLTools::withoutLevel(name))});
    }
    return plan;
  }
  std::string error;
  plan.condition = RateCondition::parse(condition, error);
  plan.readable = plan.condition.has_value();
  if (!plan.readable) log.output("费率费用的高级条件无法识别（" + rate[0] + "）：" + error, condition);
  return plan;
}

// A column as the fees are compared on it: an empty text counts as a NULL.
std::string comparedColumn(const std::string& column) {
  return "case when char_length(" + column + ")=0 then null else " + column + " end";
}

// The selections each rate fee sums, as SQL: one per listed code (a row under
// two listed codes counts twice) or its condition.
TextList selectionsOf(std::vector<RatePlan>& plans) {
  TextList selections;
  for (RatePlan& plan : plans) {
    plan.firstSum = selections.size();
    for (const auto& [column, label] : plan.listed)
      selections.push_back(comparedColumn(RateCondition::columns()[column]) + "=" + sqlQuote(label));
    if (plan.condition) selections.push_back(plan.condition->toSql(comparedColumn));
  }
  return selections;
}

// What one recomputation reads of a class: the fees of the rate codes summed
// per code and per value of the selecting columns, with their stored rate
// fee rows; the sums of every other fee for each selection; and whether a
// row of the budget differs from its register.
struct ClassReading {
  std::vector<ClassFee> fees;
  std::map<std::string, StoredRate> stored;
  std::vector<Decimal> sums;
  bool registerDiffers = false;
};

// The rows of the rate codes, few, through the item key; summed here, as the
// rate fees computed before each other replace them one by one.
void readRateRows(SQLTools& budget, const ItemKey& key, const std::string& inClass, const TextList& codes,
                  ClassReading& reading) {
  constexpr const char* kStoredRate = "tree_type='rate' and yscs=1";
  // Each code whole, so that the item key finds its rows.
  std::string anyCode;
  for (const std::string& code : codes)
    anyCode += std::string(anyCode.empty() ? "" : " or ") + "(ysnf=" + sqlQuote(key.ysnf) + " and yslb=" +
               sqlQuote(key.yslb) + " and ysmc=" + sqlQuote(key.ysmc) + " and gcdm=" + sqlQuote(code) + ")";
  ResultTable rows = budget.query("select gcdm," + groupColumns() + ",ys_fy,case when " + kStoredRate +
                                  " then 1 else 0 end,case when " + kStoredRate + " then jsgs end from b_ys_fyb where " +
                                  inClass + " and (" + anyCode + ")");
  const std::size_t width = RateCondition::columns().size();
  const std::size_t amount = width + 1, isStoredRate = width + 2, jsgs = width + 3;
  const std::size_t gylb = 1 + static_cast<std::size_t>(indexOf(RateCondition::columns(), "gylb"));
  std::map<std::pair<std::string, RateCondition::Row>, Decimal> sums;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const TextList& row = rows[r];
    if (row.size() <= jsgs) continue;
    RateCondition::Row values;
    // Item rows never store an empty text: an empty value is a NULL.
    for (std::size_t c = 1; c <= width; ++c)
      values.push_back(row[c].empty() ? std::nullopt : std::optional<std::string>(row[c]));
    Decimal& sum = sums[{withoutTrailingBlanks(row[0]), std::move(values)}];
    sum = sum + toNumber(row[amount]);
    if (row[isStoredRate] == "1")
      reading.stored[row[0]] = {toNumber(row[amount]), row[jsgs], row[gylb], TextList(row.begin() + 1, row.begin() + 10)};
  }
  for (auto& [group, total] : sums) reading.fees.push_back({group.first, group.second, total});
}

// Every other fee of the class is summed by the database for each selection
// in one pass that returns one row. With the condition of a row that differs
// from the register, the pass covers the whole budget, so that it serves the
// copy of the register too.
ClassReading readClass(SQLTools& budget, const ItemKey& key, const std::string& gc1, const TextList& codes,
                       const TextList& selections, const std::string& differs) {
  ClassReading reading;
  std::string inClass = "gc1=" + sqlQuote(gc1);
  readRateRows(budget, key, inClass, codes, reading);
  std::string notRate;
  for (const std::string& code : codes) notRate += (notRate.empty() ? "" : ",") + sqlQuote(code);
  std::string counted = inClass + " and (gcdm is null or gcdm not in (" + notRate + "))";
  std::string sql = "select " + std::string(differs.empty() ? "max(0)" : "max(case when " + differs + " then 1 else 0 end)");
  for (const std::string& selection : selections)
    sql += ",sum(case when " + counted + " and (" + selection + ") then ys_fy end)";
  sql += " from b_ys_fyb" + key.budgetWhere() + (differs.empty() ? " and " + inClass : "");
  TextList row = budget.getFirstRow(sql);
  if (row.size() != selections.size() + 1) row.assign(selections.size() + 1, "");
  reading.registerDiffers = row[0] == "1";
  for (std::size_t i = 1; i < row.size(); ++i) reading.sums.push_back(toNumber(row[i]));
  return reading;
}

// The base of one rate fee: the database's sums of its selections and the
// rate code fees that match them, never its own; none when its condition is
// not one the grammar reads.
std::optional<Decimal> rateBase(const RatePlan& plan, const ClassReading& reading) {
  if (!plan.readable) return std::nullopt;
  const std::string& code = (*plan.rate)[0];
  Decimal total;
  std::size_t sum = plan.firstSum;
  for (const auto& [column, label] : plan.listed) {
    total = total + reading.sums[sum++];
    for (const ClassFee& group : reading.fees) {
      const std::optional<std::string>& value = group.row[column];
      if (group.gcdm != code && value && withoutTrailingBlanks(*value) == label) total = total + group.amount;
    }
  }
  if (!plan.condition) return total;
  total = total + reading.sums[sum];
  for (const ClassFee& group : reading.fees)
    if (group.gcdm != code && plan.condition->matches(group.row)) total = total + group.amount;
  return total;
}

}  // namespace

void YsFy::recomputeRateFees(const std::string& ysnf, const std::string& yslb, const std::string& ysmc,
                             const std::string& gcdm) {
  recomputeClass(ysnf, yslb, ysmc, classOf({ysnf, yslb, ysmc, gcdm, ""}));
}

void YsFy::recomputeClass(const std::string& ysnf, const std::string& yslb, const std::string& ysmc,
                          const std::string& gc1) {
  recomputeClass({ysnf, yslb, ysmc, "", ""}, gc1, RegisterCopying::ByTheBatch);
}

// Every rate fee of the class is computed from the stored fees in menu_type
// order, each seeing the new values of the rate fees before it, and never its
// own previous row. The sums are taken from one reading of the class; only the
// rate fees whose row changes are written, together. After a store, the rows
// of the budget that differ from its register are brought in line with it in
// the same writing.
void YsFy::recomputeClass(const ItemKey& budget, const std::string& gc1, RegisterCopying copying) {
  std::optional<RegisterCopy> copy =
      copying == RegisterCopying::AfterTheStore ? items_.registerCopy(budget) : std::nullopt;
  ResultTable rates;
  if (!trim(gc1).empty())
    rates = quota_.query("select gcdm,sum_fields,bz,gc_all,menu_type from b_xml where tree_type='rate' and "
                         "gc_all starting with " + sqlQuote("1." + gc1 + "|") + " order by menu_type");
  if (rates.size() < 2) {
    if (copy) budget_.executeBatch({copy->update(budget.budgetWhere())});
    return;
  }
  const std::string &ysnf = budget.ysnf, &yslb = budget.yslb, &ysmc = budget.ysmc;
  std::string base = " from b_ys_fyb" + budget.budgetWhere() + " and gc1=" + sqlQuote(gc1);
  std::vector<RatePlan> plans;
  TextList codes;
  for (std::size_t r = 1; r < rates.size(); ++r) {
    if (rates[r].size() < 4) continue;
    plans.push_back(planOf(rates[r], items_.tree(), log_));
    codes.push_back(rates[r][0]);
  }
  ClassReading reading = readClass(budget_, budget, gc1, codes, selectionsOf(plans), copy ? copy->differs : "");
  std::vector<ClassFee>& fees = reading.fees;
  const std::map<std::string, StoredRate>& stored = reading.stored;
  FieldMap registerFields = copy ? copy->fields : items_.registerFields(budget);
  std::vector<TextList> changes;
  if (reading.registerDiffers) changes.push_back({copy->update(budget.budgetWhere())});

  for (const RatePlan& plan : plans) {
    const TextList& rate = *plan.rate;
    const std::string& code = rate[0];
    const TextList& pieces = plan.pieces;
    std::optional<Decimal> total = rateBase(plan, reading);
    if (!total) continue;
    for (std::size_t p = 2; p < pieces.size() && !total->isZero(); ++p) {
      TextList factor = rateFactor(pieces[p]);
      Decimal value = rateFactorValue(factor, ysnf, yslb, ysmc, gc1);
      if (factor[1] == "乘法") total = *total * value;
      if (factor[1] == "除法") {
        if (value.isZero()) {
          log_.output("费率费用的工作量因子为零，不能作除数", code);
          total = Decimal();
        } else {
          total = *total / value;
        }
      }
    }
    std::erase_if(fees, [&](const ClassFee& group) { return group.gcdm == code; });
    std::string removal = "delete" + base + " and gcdm=" + sqlQuote(code) + " and yscs=1";
    // A rate fee without a base is removed: a class without fees is charged nothing.
    if (total->isZero()) {
      if (stored.count(code)) changes.push_back({removal});
      continue;
    }
    Decimal amount = total->rounded(2);
    auto [supply, levels] = placeOf(rate[3]);
    RateCondition::Row row(RateCondition::columns().size());
    for (std::size_t i = 0; i < 9; ++i) row[i] = levels[i];
    row[10] = supply;
    fees.push_back({code, row, amount});

    auto old = stored.find(code);
    if (old != stored.end() && old->second.amount == amount && old->second.jsgs == rate[2] &&
        withoutTrailingBlanks(old->second.gylb) == withoutTrailingBlanks(supply) && old->second.levels == levels)
      continue;
    FieldMap values = registerFields;
    values["GCDM"] = code;
    values["YSNF"] = ysnf;
    values["YSLB"] = yslb;
    values["YSMC"] = ysmc;
    values["YSCS"] = "1";
    values["TREE_TYPE"] = kRateType;
    values["YS_FY"] = format2(amount);
    values["JSGS"] = rate[2];
    values["GYLB"] = supply;
    for (std::size_t i = 0; i < 9; ++i) values["GC" + std::to_string(i + 1)] = levels[i];
    changes.push_back({removal, items_.insertStatement(values)});
  }
  writeRateChanges(changes);
}

}  // namespace qw

namespace qw {

Decimal YsFy::rateFactorValue(const TextList& factor, const std::string& ysnf, const std::string& yslb,
                              const std::string& ysmc, const std::string& gc1) {
  const std::string& name = factor[0];
  const std::string& attribute = factor[2];
  if (attribute == "rate") return toNumber(factor[3]);
  if (attribute != "count-gzl" && attribute != "sum-gzl2") return Decimal::fromInt(1);
  std::string level = attribute == "count-gzl" ? "gzl2" : "gzl3";
  return toNumber(budget_.getValue("select ys_gzl from b_ys_gzlb where ysmc=" + sqlQuote(ysmc) + " and gzl1=" +
                                   sqlQuote(gc1) + " and " + level + "=" + sqlQuote(name) + " and yslb=" +
                                   sqlQuote(yslb) + " and ysnf=" + sqlQuote(ysnf)));
}

// The changed rate fees are written in one transaction; when that fails,
// each is tried on its own, so one failing rate fee costs only itself.
void YsFy::writeRateChanges(const std::vector<TextList>& changes) {
  if (changes.empty()) return;
  TextList all;
  for (const TextList& change : changes) all.insert(all.end(), change.begin(), change.end());
  if (budget_.executeBatch(all)) return;
  for (const TextList& change : changes) budget_.executeBatch(change);
}

}  // namespace qw
