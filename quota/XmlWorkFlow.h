#pragma once

#include <map>
#include <optional>
#include <string>

#include "quota/Definition.h"
#include "quota/XMLTools.h"
#include "quota/formula.h"
#include "store/Log.h"
#include "store/SQLTools.h"

namespace qw {

constexpr const char* kCalculationCorrect = "计算正确";
constexpr const char* kNoMatchingRow = "定额表中没有符合条件的值！查询结果是零。";
constexpr const char* kMissingQuota = "缺少定额";
constexpr const char* kNoValueForParameter = "查询结果不足，缺少的公式参数按零计算。";
constexpr const char* kDivisionByZeroMessage = "计算错误：除数为零";
constexpr const char* kOverflowMessage = "计算错误：数值超出范围";
// Followed by the field's name and what was typed in it.
constexpr const char* kNotANumberMessage = "计算错误：输入的值不是数字：";

// How the last evaluation ended: with a value, or with a calculation error
// that leaves no value (division by zero, a number out of range, or a typed
// value that is not a number where the definition needs one).
enum class EvaluationStatus { Value, DivisionByZero, Overflow, NotANumber };

// The calculation engine: evaluates one quota definition for the values a
// user entered (query the quota table, compute the formula, apply the special
// conditions) and records the parameters of budget lines. The outputs stay in
// the object for the bean that asked.
class XmlWorkFlow {
 public:
  XmlWorkFlow(SQLTools& quota, SQLTools& budget);
  virtual ~XmlWorkFlow() = default;

  // The value of key, empty when the map lacks it (the map stays unchanged).
  // Parameter name -> entered value from the "HD" + k / "IN" + k field pairs.
  static FieldMap collectInputs(const FieldMap& form);
  // The result as "%f" text, or "缺少定额" when the definition cannot be read.
  // A calculation error gives empty text: status() and message() tell which.
  std::string evaluate(const std::string& filename, const FieldMap& inputs);
  // Records the line's parameters and workload inputs, evaluates, and gives
  // the result with four decimals ("0" when the definition fails, empty text
  // after a calculation error, which must never be stored as a price).
  std::string countQuota(const FieldMap& form, const std::string& filename, const std::string& gcdm,
                         const std::string& gc1, const std::string& ysmc, const std::string& yslb,
                         const std::string& ysnf);
  // The values of the column titled title, sorted ascending.
  TextList columnValues(const std::string& table, const std::string& title);
  void saveParams(const FieldMap& inputs, const std::string& ysmc, const std::string& gc1, const std::string& yslb,
                  const std::string& ysnf);
  void saveWorkloadInputs(const FieldMap& inputs, const std::string& ysnf, const std::string& yslb,
                          const std::string& ysmc, const std::string& gc1, const std::string& gcdm);
  // The WHERE fragment (ending in " and ") that picks the rows of a range
  // column for value; mode "dn" includes the lower bound, "up" the upper.
  // conditionSoFar is the condition text built before it.
  std::string rangeCondition(const std::string& table, const std::string& column, const std::string& value,
                             const std::string& mode, const std::string& conditionSoFar);

  // The test page: the input rows and the result rows of the definition named
  // by the form field "tableName".
  std::string getInputTab(const FieldMap& form);
  std::string getResultTab(const FieldMap& form);

  const std::string& message() const { return message_; }
  EvaluationStatus status() const { return status_; }
  bool failed() const { return status_ != EvaluationStatus::Value; }
  const std::string& quotaNumber() const { return quotaNumber_; }
  const std::string& quotaUnit() const { return quotaUnit_; }
  const std::string& description() const { return description_; }
  const std::string& formulaDescription() const { return formulaDescription_; }
  const std::string& engineeringParams() const { return engineeringParams_; }
  const std::string& workloadParams() const { return workloadParams_; }
  const std::string& winterSurcharge() const { return winterSurcharge_; }
  const std::string& nightSurcharge() const { return nightSurcharge_; }
  const std::string& interferenceSurcharge() const { return interferenceSurcharge_; }
  // How many times the workflow has written the parameters or workload
  // inputs it records: a caller that read them before reads them again only
  // when this changed.
  std::size_t recordingWrites() const { return recordingWrites_; }

 private:
  // Query results: entry 0 holds the result field names, each further entry
  // the values produced for one result row.
  using QueryResults = std::vector<TextList>;
  struct Lookup;

  struct Loaded {
    XMLTools xml;
    std::string code;  // the definition whose formula is evaluated
  };
  std::optional<Loaded> load(const std::string& code);
  std::optional<Loaded> resolve(const Loaded& own);
  std::optional<Loaded> loadResolved(const std::string& code);
  std::string resolvedCode(const std::string& cloneCode) const;

  void resetOutputs();
  bool summariseInputs(const DefinitionReader& definition, const FieldMap& inputs);
  void runQueryStep(const QueryStep& step, const std::string& table, const FieldMap& inputs,
                    QueryResults& results);
  TextList singleValue(Lookup& lookup, const QueryResultField& result);
  TextList rowValues(Lookup& lookup, const QueryResultField& result);
  TextList twoRowValues(Lookup& lookup, const QueryStep& step);
  TextList compositePrice(const Lookup& lookup, const QueryStep& step, const QueryResultField& result);
  void readOutputs(Lookup& lookup, const std::string* where);
  TextList rangeValues(Lookup& lookup, const std::string& orderBy);
  std::string valueAt(Lookup& lookup, const std::string& where, const std::string& column);
  static std::string rowWhere(const Lookup& lookup, const std::string& at);
  // Reads the first row at each of the range values in one statement.
  void readRows(Lookup& lookup, const TextList& rangeValues);
  TextList paramInserts(const FieldMap& inputs, const std::string& ysmc, const std::string& gc1,
                        const std::string& yslb, const std::string& ysnf);
  TextList workloadStatements(const FieldMap& inputs, const std::string& ysnf, const std::string& yslb,
                              const std::string& ysmc, const std::string& gc1, const std::string& gcdm);
  // Runs statements that each stand alone: together when they all succeed,
  // otherwise one by one, so one failing statement costs only itself.
  void runEach(SQLTools& db, const TextList& statements);
  std::string runRuleStep(const RuleStep& step, const QueryResults& results, const FieldMap& inputs);
  Decimal applySpecialConditions(const std::vector<SpecialCondition>& conditions, const FieldMap& inputs, Decimal value);
  // Records a calculation error (the first one wins) and its message.
  void fail(EvaluationStatus why, const std::string& detail = "");
  // The value unless it is in an error state, which is recorded instead.
  std::optional<Decimal> checked(const Decimal& value);
  // The number typed for a field that needs one (empty reads 0); text that
  // is not a number is recorded as an error naming the field.
  std::optional<Decimal> typedNumber(const std::string& name, const std::string& value);

  std::string itemTitle(const std::string& code);
  std::string inputRows(const DefinitionReader& own, const DefinitionReader& resolved, const std::string& table);
  std::optional<Decimal> quotaValue(const DefinitionReader& own, const std::string& code, const FieldMap& inputs);
  std::optional<Decimal> adjustByWorkloads(Decimal price, const std::vector<Workload>& workloads, const FieldMap& inputs);

  SQLTools& quota_;
  SQLTools& budget_;
  FieldMap form_;
  FieldMap inputs_;
  XMLTools gcTree_;
  XMLTools ztTree_;
  formula formula_;
  Log log_;
  std::string message_ = kCalculationCorrect;
  EvaluationStatus status_ = EvaluationStatus::Value;
  std::string quotaNumber_;
  std::string quotaUnit_;
  std::string description_;
  std::string formulaDescription_;
  std::string engineeringParams_;
  std::string workloadParams_;
  std::string winterSurcharge_;
  std::string nightSurcharge_;
  std::string interferenceSurcharge_;
  std::size_t recordingWrites_ = 0;
  // The line and numeric inputs the last countQuota recorded.
  struct RecordedLine {
    std::string line;
    std::map<std::string, std::string> values;
  } justRecorded_;
  static std::string recordingLine(const std::string& ysnf, const std::string& yslb, const std::string& ysmc,
                                   const std::string& gc1, const std::string& gcdm);
  static std::map<std::string, std::string> numericInputs(const FieldMap& inputs);
};

}  // namespace qw
