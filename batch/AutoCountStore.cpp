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

// The statements that remove every stored revision of the line's code.
TextList AutoCount::removalStatements(const std::string& jsp, const ItemKey& line) {
  bool workload = jsp == kWorkloadKind;
  std::string table = (workload ? workloads_ : fees_).kind().table;
  std::string where = line.budgetWhere() + " and gcdm=" + sqlQuote(line.gcdm);
  TextList revisions = budget_.getColumnAll("select yscs from " + table + where);
  TextList statements;
  for (std::size_t k = 1; k < revisions.size(); ++k) {
    ItemKey stored{line.ysnf, line.yslb, line.ysmc, line.gcdm, revisions[k]};
    TextList removal = workload ? workloadHandler().removalStatements(stored) : feeHandler().removalStatements(stored);
    statements.insert(statements.end(), removal.begin(), removal.end());
  }
  statements.push_back("delete from " + table + where);
  return statements;
}

bool AutoCount::buildRow(const std::string& jsp, const FieldMap& values, const ItemKey& row, TextList& statements,
                         std::string& message) {
  if (jsp == kWorkloadKind) return workloadHandler().buildWorkloadFromValues(values, row, statements, message);
  return feeHandler().buildFeeFromValues(values, row, statements, message);
}

// The values of grid row r as the item handlers take them: price, quantity,
// the lists, the parameter texts and the quota number and unit of the quota
// row the conditions select. shown gets the row's condition values.
FieldMap AutoCount::rowValues(const GridLayout& layout, const FieldMap& form, const std::string& r, int g, int last,
                              std::string& shown) {
  std::string q = std::to_string(g);
  auto field = [&](int c, const char* suffix) { return valueOf(form, "A" + r + "B" + std::to_string(c) + suffix); };
  FieldMap values;
  values["DJ"] = field(g - 1, "_DJ");
  values["GZL"] = field(g, "_GZL");
  std::string gccs, condition;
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
  values["GZLCS"] = valueOf(form, "F" + std::to_string(g - 1)) + "=" + values["DJ"] + "," + values["GZL_MC"] + "=" +
                    values["GZL"];
  if (!condition.empty() && layout.status == GridStatus::Ready) {
    TextList quota = quota_.getFirstRow("select F" + md5Key("定额编号") + ",F" + md5Key("定额单位") + " from " +
                                        layout.table + " where " + condition);
    values["DEBH"] = quota.size() > 0 ? quota[0] : "";
    values["DJDW"] = quota.size() > 1 ? quota[1] : "";
  }
  return values;
}

// Every filled row becomes one value map for the item handler of the kind;
// the statements of all rows (after the removals when the stored revisions
// are replaced) run in one transaction, followed by one recomputation of the
// rate fees of the class.
bool AutoCount::storeBatch(const std::string& jsp, const ItemKey& line, const FieldMap& form, bool replace,
                           std::string& message) {
  message.clear();
  int g = columnIndex(valueOf(form, "GzlCol")), last = columnIndex(valueOf(form, "ColNum"));
  if (g < 1 || last < g) {
    message = kBadGrid;
    return false;
  }
  TextList rows = filledRows(form, std::to_string(g));
  if (rows.empty()) {
    message = kNoRows;
    return false;
  }
  bool workload = jsp == kWorkloadKind;
  ItemBook& items = workload ? workloads_ : fees_;
  GridLayout layout = layoutOf(jsp, line.gcdm);
  // A workload's class is read before its stored rows may go.
  std::string workloadClass = workload ? workloadHandler().classOf(line) : "";

  TextList statements = replace ? removalStatements(jsp, line) : TextList{};
  int revision = replace ? 1 : std::stoi(items.nextRevision(line.ysnf, line.yslb, line.ysmc, line.gcdm));
  TextList refused;
  std::string rowMessage;
  for (const std::string& r : rows) {
    std::string shown;
    FieldMap values = rowValues(layout, form, r, g, last, shown);
    ItemKey row{line.ysnf, line.yslb, line.ysmc, line.gcdm, std::to_string(revision)};
    if (buildRow(jsp, values, row, statements, rowMessage)) {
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
  if (std::optional<std::string> update = items.registerUpdate(line)) keepLastOf(statements, *update);
  if (!budget_.executeBatch(statements)) {
    message = kFeeStoreFailed;
    return false;
  }
  if (workload)
    workloadHandler().recomputeRateFees(line, workloadClass);
  else
    feeHandler().recomputeRateFees(line.ysnf, line.yslb, line.ysmc, line.gcdm);
  message = rowMessage;
  return true;
}

}  // namespace qw
