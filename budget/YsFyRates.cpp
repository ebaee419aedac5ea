// Fee items: quick entry and the rate fees that follow every change.
#include <map>

#include "budget/YsFy.h"
#include "quota/RateCondition.h"
#include "store/Schema.h"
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

// The rows of a class as the reading gives them: the fees summed per code
// and per value of the selecting columns, and the stored rate fee rows.
struct ClassReading {
  std::vector<ClassFee> fees;
  std::map<std::string, StoredRate> stored;
};

// The sums come from the fee sums the database keeps for every change of a
// fee row, a few rows per code, so a store does not read every item of its
// class; the stored rate fees are read through their item keys. None when a
// reading fails: rate fees are never computed from missing sums.
std::optional<ClassReading> readClass(SQLTools& budget, const ItemKey& key, const std::string& gc1,
                                      const TextList& rateCodes) {
  std::string codes;
  for (const std::string& code : rateCodes) codes += (codes.empty() ? "" : ",") + sqlQuote(code);
  ResultTable sums = budget.query("select gcdm," + groupColumns() + ",ys_fy from " + kFeeSums + key.budgetWhere() +
                                  " and gc1=" + sqlQuote(gc1));
  ResultTable rates = budget.query("select gcdm,ys_fy,jsgs," + groupColumns() + " from b_ys_fyb" + key.budgetWhere() +
                                   " and gcdm in (" + codes + ") and yscs=1 and tree_type=" + sqlQuote(kRateType));
  if (sums.empty() || rates.empty()) return std::nullopt;
  const std::size_t width = RateCondition::columns().size();
  ClassReading reading;
  for (std::size_t r = 1; r < sums.size(); ++r) {
    const TextList& row = sums[r];
    if (row.size() < width + 2) continue;
    RateCondition::Row values;
    // Item rows never store an empty text: an empty value is a NULL.
    for (std::size_t c = 1; c <= width; ++c)
      values.push_back(row[c].empty() ? std::nullopt : std::optional<std::string>(row[c]));
    reading.fees.push_back({withoutTrailingBlanks(row[0]), std::move(values), toNumber(row[width + 1])});
  }
  const std::size_t levels = 3, gylb = levels + static_cast<std::size_t>(indexOf(RateCondition::columns(), "gylb"));
  for (std::size_t r = 1; r < rates.size(); ++r) {
    const TextList& row = rates[r];
    if (row.size() < levels + width || withoutTrailingBlanks(row[levels]) != withoutTrailingBlanks(gc1)) continue;
    reading.stored[row[0]] = {toNumber(row[1]), row[2], row[gylb], TextList(row.begin() + levels, row.begin() + levels + 9)};
  }
  return reading;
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
// own previous row. The sums are those the database keeps of the class; only
// the rate fees whose row changes are written, together. After a store, the rows
// of the budget that differ from its register are brought in line with it in
// the same writing.
void YsFy::recomputeClass(const ItemKey& budget, const std::string& gc1, RegisterCopying copying) {
  std::optional<RegisterCopy> copy =
      copying == RegisterCopying::AfterTheStore ? items_.registerCopy(budget) : std::nullopt;
  FieldMap registerFields = copy ? copy->fields : items_.registerFields(budget);
  writeRateChanges(classRateChanges(budget, budget, gc1, registerFields, copy ? &*copy : nullptr));
}

std::vector<TextList> YsFy::rateFeeChanges(const ItemKey& source, const ItemKey& target, const std::string& gc1,
                                           const FieldMap& registerFields) {
  return classRateChanges(source, target, gc1, registerFields, nullptr);
}

// The rate fees are read from source and written for target: the same
// budget, or a budget about to receive a copy of source's class. With copy,
// the rows of source that differ from its register are brought in line too.
std::vector<TextList> YsFy::classRateChanges(const ItemKey& source, const ItemKey& target, const std::string& gc1,
                                             const FieldMap& registerFields, const RegisterCopy* copy) {
  ResultTable rates;
  if (!trim(gc1).empty())
    rates = quota_.query("select gcdm,sum_fields,bz,gc_all,menu_type from b_xml where tree_type='rate' and "
                         "gc_all starting with " + sqlQuote("1." + gc1 + "|") + " order by menu_type");
  if (rates.size() < 2) {
    if (copy) return {{copy->update(source.budgetWhere())}};
    return {};
  }
  std::string targetBase = " from b_ys_fyb" + target.budgetWhere() + " and gc1=" + sqlQuote(gc1);
  TextList rateCodes;
  for (std::size_t r = 1; r < rates.size(); ++r) rateCodes.push_back(rates[r][0]);
  std::optional<ClassReading> reading = readClass(budget_, source, gc1, rateCodes);
  if (!reading) {
    log_.output("费率费用无法计算：读取费用汇总失败", gc1);
    return {};
  }
  std::vector<ClassFee>& fees = reading->fees;
  const std::map<std::string, StoredRate>& stored = reading->stored;
  std::vector<TextList> changes;
  if (copy && items_.rowsDiffer(source, *copy)) changes.push_back({copy->update(source.budgetWhere())});

  for (std::size_t r = 1; r < rates.size(); ++r) {
    const TextList& rate = rates[r];
    if (rate.size() < 4) continue;
    const std::string& code = rate[0];
    TextList pieces = split(rate[1], '@');
    std::optional<Decimal> total = rateBase(code, afterMark(pieces, 0), afterMark(pieces, 1), fees);
    if (!total) continue;
    for (std::size_t p = 2; p < pieces.size() && !total->isZero(); ++p) {
      TextList factor = rateFactor(pieces[p]);
      Decimal value = rateFactorValue(factor, source.ysnf, source.yslb, source.ysmc, gc1);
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
    std::string removal = "delete" + targetBase + " and gcdm=" + sqlQuote(code) + " and yscs=1";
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
    // A rate fee already stored in this budget is rewritten in place.
    if (old != stored.end() && source.budgetWhere() == target.budgetWhere()) {
      std::string sets = "ys_fy=" + format2(amount) + ",jsgs=" + sqlQuote(rate[2]) + ",gylb=" + sqlQuote(supply);
      for (std::size_t i = 0; i < 9; ++i) sets += ",gc" + std::to_string(i + 1) + "=" + sqlQuote(levels[i]);
      changes.push_back({"update b_ys_fyb set " + sets + target.budgetWhere() + " and gcdm=" + sqlQuote(code) +
                         " and yscs=1"});
      continue;
    }
    FieldMap values = registerFields;
    values["GCDM"] = code;
    values["YSNF"] = target.ysnf;
    values["YSLB"] = target.yslb;
    values["YSMC"] = target.ysmc;
    values["YSCS"] = "1";
    values["TREE_TYPE"] = kRateType;
    values["YS_FY"] = format2(amount);
    values["JSGS"] = rate[2];
    values["GYLB"] = supply;
    for (std::size_t i = 0; i < 9; ++i) values["GC" + std::to_string(i + 1)] = levels[i];
    changes.push_back({removal, items_.insertStatement(values)});
  }
  return changes;
}

// The base of one rate fee: the fees of the listed codes, or of the rows its
// condition selects; none when the condition is not one the grammar reads.
std::optional<Decimal> YsFy::rateBase(const std::string& code, const std::string& codes, const std::string& condition,
                                      const std::vector<ClassFee>& fees) {
  Decimal total;
  if (trim(condition).empty()) {
    for (const std::string& listed : split(codes, ',')) {
      XmlNode item = items_.tree().findItem(listed);
      std::string name = XMLTools::getAttr(item, "name");
      int level = name.size() > 2 ? name[0] - '0' : 0;
      if (!item || level < 1 || level > 9) continue;
      std::string label = withoutTrailingBlanks(XMLTools::withoutLevel(name));
      for (const ClassFee& group : fees) {
        const std::optional<std::string>& value = group.row[static_cast<std::size_t>(level - 1)];
        if (group.gcdm != code && value && withoutTrailingBlanks(*value) == label) total = total + group.amount;
      }
    }
    return total;
  }
  std::string error;
  std::optional<RateCondition> parsed = RateCondition::parse(condition, error);
  if (!parsed) {
    log_.output("费率费用的高级条件无法识别（" + code + "）：" + error, condition);
    return std::nullopt;
  }
  for (const ClassFee& group : fees)
    if (group.gcdm != code && parsed->matches(group.row)) total = total + group.amount;
  return total;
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
