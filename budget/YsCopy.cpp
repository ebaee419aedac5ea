// Budget copy and parameters: whole classes of a budget copied, deleted and
// repriced after a parameter change.
#include "budget/YsCopy.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "quota/Definition.h"
#include "store/GenericInsert.h"
#include "store/TextTools.h"

namespace qw {

namespace {

constexpr const char* kFeeTable = "B_YS_FYB";
constexpr const char* kWorkloadTable = "B_YS_GZLB";
constexpr const char* kLedgerTable = "B_GZL";
constexpr const char* kParamTable = "B_YS_PB";
constexpr const char* kRegisterTable = "B_DJB";

// The tables of a budget part and the column that names its class.
struct PartTable {
  const char* table;
  const char* classColumn;
};
constexpr PartTable kPartTables[] = {
    {kFeeTable, "gc1"}, {kWorkloadTable, "gzl1"}, {kLedgerTable, "gc1"}, {kParamTable, "gc1"}};

constexpr const char* kUnchanged = "未修改";

constexpr const char* kTableTag =
    "<table align=center border='1' cellpadding='0' cellspacing='0' width=96% "
    " bordercolordark='#ffffff' bordercolor='#909090'>\n";

using Parameter = std::pair<std::string, std::string>;

// The parameters name=value of an item's engineering and workload
// parameter texts; pieces without a name are skipped. An empty text is
// simply a text without parameters.
std::vector<Parameter> parametersOf(const std::string& gccs, const std::string& gzlcs) {
  std::vector<Parameter> found;
  for (const std::string& text : {gccs, gzlcs}) {
    for (const std::string& raw : split(text, ',')) {
      std::string piece = trim(raw);
      std::size_t equals = piece.find('=');
      if (equals == std::string::npos || equals == 0) continue;
      found.emplace_back(piece.substr(0, equals), piece.substr(equals + 1));
    }
  }
  return found;
}

// Two values are the same when both read as equal numbers, else when their
// texts are equal: 10 and 10.0 are one value, a and A two.
bool sameValue(const std::string& a, const std::string& b) {
  std::optional<Decimal> x = trim(a).empty() ? std::nullopt : Decimal::parse(a);
  std::optional<Decimal> y = trim(b).empty() ? std::nullopt : Decimal::parse(b);
  if (x && y) return *x == *y;
  return a == b;
}

// The items of a part, fees and workloads; none when a query fails.
std::optional<long> itemCount(SQLTools& budget, const BudgetPart& part) {
  long total = 0;
  for (const PartTable& table : {kPartTables[0], kPartTables[1]}) {
    std::string count = budget.getValue("select count(*) from " + std::string(table.table) + part.where(table.classColumn));
    if (count.empty()) return std::nullopt;
    total += std::stol(count);
  }
  return total;
}

// The register row of a budget by year and name, column name → value; empty
// when the budget is not registered.
FieldMap registerRow(SQLTools& budget, const std::string& ysnf, const std::string& ysmc) {
  ResultTable rows = budget.query("select * from " + std::string(kRegisterTable) + " where ysnf=" + sqlQuote(ysnf) +
                                  " and ysmc=" + sqlQuote(ysmc));
  FieldMap row;
  if (rows.size() < 2) return row;
  for (std::size_t c = 0; c < rows[0].size() && c < rows[1].size(); ++c) row[toUpper(rows[0][c])] = rows[1][c];
  return row;
}

// The statements that remove runs of an item: the item rows, for fee items
// also their composite price components (code + run), and their ledger rows.
// The runs are named in one text ",4,8,12," that each row of the item is
// looked up in: a list of hundreds of values (yscs in (4,8,…)) costs the
// engine far more to prepare than the reading of the item's rows.
TextList removalsOf(const ItemKey& item, const std::string& table, const TextList& revisions, bool components) {
  constexpr std::size_t kListSize = 1000;
  std::string budget = item.budgetWhere();
  std::string code = " and gcdm=" + sqlQuote(item.gcdm);
  // A component's code is the item's code followed by its run, without a
  // comma, and compared as the engine compares texts (trailing blanks aside).
  std::string suffix = "trim(trailing from substring(gcdm from char_length(" + sqlQuote(item.gcdm) + ")+1))";
  TextList statements;
  for (std::size_t start = 0; start < revisions.size(); start += kListSize) {
    std::string runs = ",";
    for (std::size_t i = start; i < std::min(revisions.size(), start + kListSize); ++i)
      runs += sqlNumber(revisions[i]) + ",";
    std::string listed = " in " + sqlQuote(runs) + ")>0";
    statements.push_back("delete from " + table + budget + code + " and position(','||yscs||','" + listed);
    if (components)
      statements.push_back("delete from " + table + budget + " and gcdm>" + sqlQuote(item.gcdm) +
                           " and gcdm starting with " + sqlQuote(item.gcdm) + " and position(',' in " + suffix +
                           ")=0 and position(','||" + suffix + "||','" + listed);
    statements.push_back("delete from " + std::string(kLedgerTable) + budget + code + " and position(','||yscs||','" +
                         listed);
  }
  return statements;
}

std::string repriceSummary(RepriceStatus status, std::size_t runs) {
  switch (status) {
    case RepriceStatus::Repriced:
      return "调整完成：共重新计价 " + std::to_string(runs) + " 条明细。";
    case RepriceStatus::Refused:
      return "有明细不能重新计价，全部明细未作修改。";
    case RepriceStatus::Failed:
      return "保存失败，全部明细未作修改。";
    case RepriceStatus::NothingToReprice:
      break;
  }
  return "没有使用该参数值的明细。";
}

}  // namespace

BudgetPart BudgetPart::fromFields(const FieldMap& fields) {
  return {valueOf(fields, "YSNF"), valueOf(fields, "YSLB"), valueOf(fields, "LIST"), valueOf(fields, "GC1")};
}

bool BudgetPart::complete() const {
  return !trim(ysnf).empty() && !trim(yslb).empty() && !trim(ysmc).empty() && !trim(gc1).empty();
}

std::string BudgetPart::where(const std::string& classColumn) const {
  return " where ysnf=" + sqlQuote(ysnf) + " and yslb=" + sqlQuote(yslb) + " and ysmc=" + sqlQuote(ysmc) + " and " +
         classColumn + "=" + sqlQuote(gc1);
}

std::string copyMessage(CopyStatus status) {
  switch (status) {
    case CopyStatus::Copied:
      return "拷贝成功！";
    case CopyStatus::Deleted:
      return "删除成功！";
    case CopyStatus::MissingChoice:
      return "不能有空值，请重新输入或选择...";
    case CopyStatus::SourceEmpty:
      return "所选预算的该工程一级没有明细！";
    case CopyStatus::TargetHasItems:
      return "目标预算的该工程一级已有明细，不能重复拷贝；请先删除目标预算的这部分明细。";
    case CopyStatus::NotRegistered:
      return "目标预算没有登记，源预算也没有可沿用的登记，请先在预算基础输入中登记。";
    case CopyStatus::Failed:
      break;
  }
  return "拷贝失败，请查询核对！";
}

YsCopy::YsCopy(SQLTools& quota, SQLTools& budget)
    : quota_(quota),
      budget_(budget),
      fees_(kFeeItems, quota, budget),
      workloads_(kWorkloadItems, quota, budget),
      workflow_(quota, budget),
      feeBean_(quota, budget),
      workloadBean_(quota, budget) {}

std::string YsCopy::itemName(const std::string& code) const {
  std::string name = fees_.tree().itemName(code, true);
  return name.empty() ? workloads_.tree().itemName(code, true) : name;
}

CopyStatus YsCopy::DataCopy(const FieldMap& form) {
  BudgetPart source = BudgetPart::fromFields(form);
  BudgetPart target{valueOf(form, "YSNF2"), valueOf(form, "YSLB2"), valueOf(form, "YSMC2"), source.gc1};
  if (!source.complete() || !target.complete()) return CopyStatus::MissingChoice;
  std::optional<long> sourceItems = itemCount(budget_, source);
  std::optional<long> targetItems = itemCount(budget_, target);
  if (!sourceItems || !targetItems) return CopyStatus::Failed;
  if (*sourceItems == 0) return CopyStatus::SourceEmpty;
  // A second copy would double every total of the class.
  if (*targetItems > 0) return CopyStatus::TargetHasItems;

  TextList statements;
  FieldMap reg = registerRow(budget_, target.ysnf, target.ysmc);
  if (reg.empty()) {
    reg = registerRow(budget_, source.ysnf, source.ysmc);
    if (reg.empty()) return CopyStatus::NotRegistered;
    reg["YSNF"] = target.ysnf;
    reg["YSMC"] = target.ysmc;
    statements.push_back(buildInsert(budget_, kRegisterTable, reg));
  }
  TextList copies = copyStatements(source, target, reg);
  statements.insert(statements.end(), copies.begin(), copies.end());
  ItemKey from{source.ysnf, source.yslb, source.ysmc, "", ""};
  ItemKey to{target.ysnf, target.yslb, target.ysmc, "", ""};
  for (const TextList& change : feeBean_.rateFeeChanges(from, to, source.gc1, reg))
    statements.insert(statements.end(), change.begin(), change.end());
  return budget_.executeBatch(statements) ? CopyStatus::Copied : CopyStatus::Failed;
}

// One insert … select per table: every column copied as it is, the budget
// key set to the target's, and the register's units and categories to the
// target register's.
TextList YsCopy::copyStatements(const BudgetPart& source, const BudgetPart& target, const FieldMap& registerRow) {
  TextList statements;
  for (const PartTable& part : kPartTables) {
    std::string table = part.table;
    ResultTable header = budget_.query("select * from " + table + " where 1=0");
    if (header.empty()) continue;
    std::string columns, values;
    for (const std::string& name : header[0]) {
      std::string column = toUpper(name);
      std::string value = column == "YSNF"   ? sqlQuote(target.ysnf)
                          : column == "YSLB" ? sqlQuote(target.yslb)
                          : column == "YSMC" ? sqlQuote(target.ysmc)
                          : registerRow.count(column) ? sqlQuote(valueOf(registerRow, column))
                                                      : column;
      columns += (columns.empty() ? "" : ",") + column;
      values += (values.empty() ? "" : ",") + value;
    }
    statements.push_back("insert into " + table + " (" + columns + ") select " + values + " from " + table +
                         source.where(part.classColumn));
  }
  return statements;
}

CopyStatus YsCopy::del(const FieldMap& form) {
  BudgetPart part = BudgetPart::fromFields(form);
  if (!part.complete()) return CopyStatus::MissingChoice;
  std::optional<long> items = itemCount(budget_, part);
  if (!items) return CopyStatus::Failed;
  if (*items == 0) return CopyStatus::SourceEmpty;
  TextList statements;
  for (const PartTable& table : kPartTables)
    statements.push_back("delete from " + std::string(table.table) + part.where(table.classColumn));
  return budget_.executeBatch(statements) ? CopyStatus::Deleted : CopyStatus::Failed;
}

std::vector<ParmEntry> YsCopy::parmEntries(const FieldMap& session) {
  BudgetPart part = BudgetPart::fromFields(session);
  std::vector<ParmEntry> entries;
  for (const PartTable& table : {kPartTables[1], kPartTables[0]}) {
    ResultTable rows =
        budget_.query("select gccs,gzlcs,gcdm from " + std::string(table.table) + part.where(table.classColumn));
    for (std::size_t r = 1; r < rows.size(); ++r) {
      if (rows[r].size() < 3) continue;
      const std::string& code = rows[r][2];
      std::string name = itemName(code);
      for (const auto& [parm, value] : parametersOf(rows[r][0], rows[r][1])) {
        auto entry = std::find_if(entries.begin(), entries.end(), [&](const ParmEntry& e) {
          return e.name == parm && sameValue(e.value, value);
        });
        if (entry == entries.end()) {
          entries.push_back({parm, value, 1, {code}, {name}});
          continue;
        }
        ++entry->count;
        if (indexOf(entry->codes, code) >= 0) continue;
        entry->codes.push_back(code);
        entry->names.push_back(name);
      }
    }
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const ParmEntry& a, const ParmEntry& b) { return a.count > b.count; });
  return entries;
}

std::string YsCopy::parmTab(const FieldMap& session) {
  std::string html = "<div id=treeDiv style='overflow: auto; width:98%'>"
                     "<div id=child style='overflow: auto; width:98%'>" +
                     std::string(kTableTag) +
                     "<tr height=25 bgcolor=#eff3ff align=center><td>参数名称</td><td>参数值</td>"
                     "<td>使用次数</td><td>使用范围</td></tr>";
  for (const ParmEntry& entry : parmEntries(session)) {
    std::string link = "ys_parm2.htm?parm=" + urlEncode(entry.name) + "&value=" + urlEncode(entry.value) +
                       "&gcdms=" + urlEncode(join(entry.codes, ",")) + "&mcs=" + urlEncode(join(entry.names, ","));
    html += "<tr height=25><td nowrap><a href='" + htmlEscape(link) + "' target='main' title='点击调整'>" +
            htmlEscape(entry.name) + "</a></td><td>" + htmlEscape(entry.value) + "</td><td>" +
            std::to_string(entry.count) + "</td><td>" + htmlEscape(join(entry.names, ",\n")) + "</td></tr>";
  }
  return html + "</table></div></div>";
}

std::string YsCopy::getParmMenu(const FieldMap& query) {
  std::string parm = valueOf(query, "parm");
  std::string value = valueOf(query, "value");
  TextList codes = split(valueOf(query, "gcdms"), ',');
  std::string code = codes.empty() ? "" : trim(codes.front());
  ItemBook& book = fees_.tree().itemName(code, false).empty() ? workloads_ : fees_;
  std::optional<ItemBook::Loaded> definition = book.definitionOf(code);
  std::string menu;
  if (definition)
    for (const InputField& input : DefinitionReader(definition->resolved.root()).inputs().value_or(std::vector<InputField>{}))
      if (input.name == parm) menu = input.menu;
  // Only a parameter chosen from its quota table's values has a list; any
  // other (typed inputs, workloads) is typed.
  std::string control;
  if (menu == "select-one") {
    control = "<select size='1' name='IN' id='IN'>" + optionTag(value, value);
    for (const std::string& choice : workflow_.columnValues(definition->resolvedCode, parm))
      if (!choice.empty() && choice != value) control += optionTag(choice, choice);
    control += "</select>";
  } else {
    control = "<input type='text' name='IN' id='IN' size='20' value='" + htmlEscape(value) + "'>";
  }
  return "<div id=parmDiv style='overflow: auto; width:98%'>" + std::string(kTableTag) +
         "<tr height=25><td width=50%>" + htmlEscape(parm) + "</td><td>" + control +
         "<input type='hidden' name='HD' id='HD' value='" + htmlEscape(parm) + "'>" +
         "<input type='hidden' name='OLD' id='OLD' value='" + htmlEscape(value) + "'></td></tr></table></div>\n";
}

// The statements of one repricing, run in this order: the old runs removed
// (all runs of an item in one statement per table), the new runs stored, and
// the register's units and categories copied into the budget's items once.
struct RepriceBatch {
  TextList removals, stores, registerUpdates;
};

RepriceOutcome YsCopy::reprice(const FieldMap& form, const FieldMap& session) {
  BudgetPart part = BudgetPart::fromFields(session);
  RepriceOutcome outcome;
  if (!part.complete() || valueOf(form, "HD").empty()) return outcome;
  RepriceBatch batch;
  TextList seen;
  bool allPriced = true;
  for (const std::string& listed : split(valueOf(session, "gcdms"), ',')) {
    std::string code = trim(listed);
    if (code.empty() || indexOf(seen, code) >= 0) continue;
    seen.push_back(code);
    allPriced = repriceRuns(part, code, form, batch, outcome) && allPriced;
  }
  if (outcome.runs.empty()) return outcome;
  if (!allPriced) {
    outcome.status = RepriceStatus::Refused;
    return outcome;
  }
  TextList statements = batch.removals;
  statements.insert(statements.end(), batch.stores.begin(), batch.stores.end());
  statements.insert(statements.end(), batch.registerUpdates.begin(), batch.registerUpdates.end());
  if (!budget_.executeBatch(statements)) {
    outcome.status = RepriceStatus::Failed;
    return outcome;
  }
  outcome.status = RepriceStatus::Repriced;
  feeBean_.recomputeClass(part.ysnf, part.yslb, part.ysmc, part.gc1);
  return outcome;
}

// Rebuilds the parameter form of every run of the item that uses the old
// value, with the new value in its place, and prices it; adds the runs'
// removal and new rows to the batch. False when a run cannot be priced.
bool YsCopy::repriceRuns(const BudgetPart& part, const std::string& code, const FieldMap& form, RepriceBatch& batch,
                         RepriceOutcome& outcome) {
  std::string parm = valueOf(form, "HD");
  ItemKey budget{part.ysnf, part.yslb, part.ysmc, code, ""};
  bool workload = !budget_.getValue("select gcdm from " + std::string(kWorkloadTable) + budget.budgetWhere() +
                                    " and gcdm=" + sqlQuote(code)).empty();
  ItemBook& book = workload ? workloads_ : fees_;
  ResultTable rows = budget_.query("select gccs,gzlcs,yscs from " + std::string(book.kind().table) +
                                   part.where(workload ? "gzl1" : "gc1") + " and gcdm=" + sqlQuote(code) +
                                   " order by yscs");
  TextList conditions;
  if (std::optional<ItemBook::Loaded> definition = book.definitionOf(code))
    for (const SpecialCondition& condition :
         DefinitionReader(definition->resolved.root()).specialConditions().value_or(std::vector<SpecialCondition>{}))
      conditions.push_back(condition.name);
  std::optional<std::string> registerUpdate = book.registerUpdate(budget);
  std::string name = itemName(code);
  TextList revisions;
  bool allPriced = true;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    if (rows[r].size() < 3) continue;
    std::vector<Parameter> parameters = parametersOf(rows[r][0], rows[r][1]);
    bool uses = std::any_of(parameters.begin(), parameters.end(), [&](const Parameter& p) {
      return p.first == parm && sameValue(p.second, valueOf(form, "OLD"));
    });
    if (!uses) continue;
    FieldMap runForm;
    TextList names;
    auto add = [&](const std::string& hd, const std::string& in) {
      std::string k = std::to_string(names.size() + 1);
      runForm["HD" + k] = hd;
      runForm["IN" + k] = in;
      names.push_back(hd);
    };
    for (const auto& [hd, in] : parameters) add(hd, hd == parm ? valueOf(form, "IN") : in);
    for (const std::string& condition : conditions)
      if (indexOf(names, condition) < 0) add(condition, "");
    ItemKey line{part.ysnf, part.yslb, part.ysmc, code, rows[r][2]};
    TextList run;
    std::string message;
    bool priced = workload ? workloadBean_.buildQuantifiedWorkload(runForm, line, part.gc1, run, message)
                           : feeBean_.buildPricedFee(runForm, line, part.gc1, run, message);
    outcome.runs.push_back({name, priced, message});
    allPriced = allPriced && priced;
    revisions.push_back(line.yscs);
    // The run's ledger rows are removed whole beforehand, and the register
    // update is written once for the whole batch.
    for (const std::string& statement : run)
      if (!startsWith(statement, "delete from " + std::string(kLedgerTable) + " ") && statement != registerUpdate)
        batch.stores.push_back(statement);
  }
  if (revisions.empty()) return allPriced;
  TextList removals = removalsOf(budget, book.kind().table, revisions, !workload);
  batch.removals.insert(batch.removals.end(), removals.begin(), removals.end());
  if (registerUpdate && indexOf(batch.registerUpdates, *registerUpdate) < 0) batch.registerUpdates.push_back(*registerUpdate);
  return allPriced;
}

std::string YsCopy::update(const FieldMap& form, const FieldMap& session) {
  RepriceOutcome outcome = reprice(form, session);
  std::string html = "<div id=reDiv style='overflow: auto; width:98%'>" + std::string(kTableTag);
  // A run priced in a repricing that stored nothing is not changed either.
  for (const RepricedRun& run : outcome.runs) {
    bool stored = outcome.status == RepriceStatus::Repriced || !run.priced;
    html += "<tr height='25'><td>" + htmlEscape(run.itemName + "," + (stored ? run.message : kUnchanged)) +
            "</td></tr>";
  }
  html += "<tr height='25'><td><b>" + htmlEscape(repriceSummary(outcome.status, outcome.runs.size())) +
          "</b></td></tr>";
  return html + "</table></div>\n";
}

}  // namespace qw
