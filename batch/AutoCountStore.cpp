// Batch entry: storing the filled rows of a multi-row grid, all of them in
// one transaction or none.
#include <algorithm>

#include "batch/AutoCount.h"
#include "store/TextTools.h"

namespace qw {

namespace {

constexpr const char* kMaterialList = "材料类别";
constexpr const char* kSupplyList = "供应类别";
constexpr const char* kNoRows = "没有填写数量的行，什么也没有保存 !";
constexpr const char* kBadGrid = "表格不完整，什么也没有保存 !";
constexpr const char* kNoWorkloadBatch = "工作量的多行录入尚不能使用，什么也没有保存 !";
constexpr const char* kRowsRefused = "以下各行未能保存，整批都没有保存：";

bool allDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A column index as the grid posts it: a plain small number.
int columnIndex(const std::string& text) {
  std::string digits = trim(text);
  if (digits.size() > 4 || !allDigits(digits)) return -1;
  return std::stoi(digits);
}

// The numbers of the rows whose quantity field ("A" + r + "B" + q + "_GZL")
// is filled, in the byte-wise order of the field names.
TextList filledRows(const FieldMap& form, const std::string& q) {
  TextList rows;
  std::string suffix = "B" + q + "_GZL";
  for (const auto& [name, value] : form) {
    if (value.empty() || name.size() <= 1 + suffix.size() || name[0] != 'A' || !name.ends_with(suffix)) continue;
    std::string r = name.substr(1, name.size() - 1 - suffix.size());
    if (allDigits(r) && std::find(rows.begin(), rows.end(), r) == rows.end())
      rows.push_back(r);
  }
  return rows;
}

// Drops all but the last of equal statements: the register update each row
// brings sets the same values on every item of the budget.
void keepLastOf(TextList& statements, const std::string& statement) {
  auto last = std::find(statements.rbegin(), statements.rend(), statement);
  if (last == statements.rend()) return;
  std::size_t keep = static_cast<std::size_t>(statements.rend() - last - 1);
  TextList kept;
  for (std::size_t i = 0; i < statements.size(); ++i)
    if (i == keep || statements[i] != statement) kept.push_back(statements[i]);
  statements = std::move(kept);
}

}  // namespace

bool AutoCount::insertPL(const std::string& jsp, const std::string& code, const std::string& yslb,
                         const std::string& ysmc, const std::string& ysnf, const FieldMap& form,
                         std::string& message) {
  return storeBatch(jsp, {ysnf, yslb, ysmc, code, ""}, form, false, message);
}

bool AutoCount::updatePL(const std::string& jsp, const std::string& code, const std::string& yslb,
                         const std::string& ysmc, const std::string& ysnf, const FieldMap& form,
                         std::string& message) {
  return storeBatch(jsp, {ysnf, yslb, ysmc, code, ""}, form, true, message);
}

// Every filled row becomes one value map for the fee handler; the statements
// of all rows (after the removals when the stored revisions are replaced)
// run in one transaction, followed by one recomputation of the rate fees.
bool AutoCount::storeBatch(const std::string& jsp, const ItemKey& line, const FieldMap& form, bool replace,
                           std::string& message) {
  message.clear();
  if (jsp != "ys") {
    message = kNoWorkloadBatch;
    return false;
  }
  std::string q = trim(valueOf(form, "GzlCol"));
  int g = columnIndex(q), last = columnIndex(valueOf(form, "ColNum"));
  if (g < 1 || last < g) {
    message = kBadGrid;
    return false;
  }
  TextList rows = filledRows(form, q);
  if (rows.empty()) {
    message = kNoRows;
    return false;
  }
  GridLayout layout = layoutOf(jsp, line.gcdm);

  TextList statements;
  if (replace) {
    TextList revisions = budget_.getColumnAll("select yscs from B_YS_FYB" + line.budgetWhere() +
                                              " and gcdm=" + sqlQuote(line.gcdm));
    for (std::size_t k = 1; k < revisions.size(); ++k) {
      TextList removal = feeHandler_.removalStatements({line.ysnf, line.yslb, line.ysmc, line.gcdm, revisions[k]});
      statements.insert(statements.end(), removal.begin(), removal.end());
    }
    statements.push_back("delete from B_YS_FYB" + line.budgetWhere() + " and gcdm=" + sqlQuote(line.gcdm));
  }
  int revision = replace ? 1 : std::stoi(fees_.nextRevision(line.ysnf, line.yslb, line.ysmc, line.gcdm));
  std::string title = "F" + std::to_string(g - 1);
  TextList refused;
  std::string rowMessage;
  for (const std::string& r : rows) {
    auto field = [&](int c, const char* suffix) { return valueOf(form, "A" + r + "B" + std::to_string(c) + suffix); };
    FieldMap values;
    values["DJ"] = field(g - 1, "_DJ");
    values["GZL"] = valueOf(form, "A" + r + "B" + q + "_GZL");
    std::string gccs, condition, shown;
    for (int c = g + 1; c <= last; ++c) {
      std::string listValue = field(c, "_LIST"), listTitle = valueOf(form, "F" + std::to_string(c));
      if (listValue.empty()) continue;
      if (listTitle == kMaterialList) values["LB5"] = listValue;
      if (listTitle == kSupplyList) values["GYLB"] = listValue;
      if (listTitle == kMaterialList || listTitle == kSupplyList) gccs += listTitle + "=" + listValue + ",";
    }
    for (int c = 0; c <= g - 2; ++c) {
      std::string conditionTitle = valueOf(form, "F" + std::to_string(c)), value = field(c, "");
      gccs += conditionTitle + "=" + value + ",";
      condition += (condition.empty() ? "" : " and ") + ("F" + md5Key(conditionTitle) + "=" + sqlQuote(value));
      shown += (shown.empty() ? "" : " ") + value;
    }
    if (!gccs.empty()) gccs.pop_back();
    values["GCCS"] = gccs;
    values["GZL_MC"] = valueOf(form, "F" + q);
    values["GZLCS"] = valueOf(form, title) + "=" + values["DJ"] + "," + values["GZL_MC"] + "=" + values["GZL"];
    if (!condition.empty() && layout.status == GridStatus::Ready) {
      TextList quota = quota_.getFirstRow("select F" + md5Key("定额编号") + ",F" + md5Key("定额单位") + " from " +
                                          layout.table + " where " + condition);
      values["DEBH"] = quota.size() > 0 ? quota[0] : "";
      values["DJDW"] = quota.size() > 1 ? quota[1] : "";
    }
    ItemKey row{line.ysnf, line.yslb, line.ysmc, line.gcdm, std::to_string(revision)};
    if (feeHandler_.buildFeeFromValues(values, row, statements, rowMessage)) {
      ++revision;
      continue;
    }
    refused.push_back("第 " + r + " 行" + (shown.empty() ? "" : "（" + shown + "）") + "：" + rowMessage);
  }
  if (!refused.empty()) {
    message = kRowsRefused;
    for (const std::string& reason : refused) message += "\n" + reason;
    return false;
  }
  if (std::optional<std::string> update = fees_.registerUpdate(line)) keepLastOf(statements, *update);
  if (!budget_.executeBatch(statements)) {
    message = kFeeStoreFailed;
    return false;
  }
  feeHandler_.recomputeRateFees(line.ysnf, line.yslb, line.ysmc, line.gcdm);
  message = rowMessage;
  return true;
}

}  // namespace qw
