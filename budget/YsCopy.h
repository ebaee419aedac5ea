#pragma once

#include <string>
#include <vector>

#include "budget/ItemBook.h"
#include "budget/YsFy.h"
#include "budget/YsGzl.h"
#include "quota/XmlWorkFlow.h"
#include "store/SQLTools.h"
#include "store/Types.h"

namespace qw {

struct RepriceBatch;

// One first-level class of one budget: the items, ledger rows and parameter
// history that copy, delete and repricing work on as a whole.
struct BudgetPart {
  std::string ysnf, yslb, ysmc, gc1;

  // From the fields YSNF, YSLB, LIST and GC1 of a page form or the session.
  static BudgetPart fromFields(const FieldMap& fields);
  bool complete() const;
  // " where ysnf='…' and yslb='…' and ysmc='…' and <column>='<gc1>'".
  std::string where(const std::string& classColumn) const;
};

enum class CopyStatus { Copied, Deleted, MissingChoice, SourceEmpty, TargetHasItems, NotRegistered, Failed };

// The text the copy and delete pages show for an outcome.
std::string copyMessage(CopyStatus status);

// One parameter value used in a budget part: how often and by which items.
struct ParmEntry {
  std::string name, value;
  int count = 0;
  TextList codes, names;
};

enum class RepriceStatus { Repriced, NothingToReprice, Refused, Failed };

// One run of the repricing: the item's name, whether it could be priced and
// the pricing's own message.
struct RepricedRun {
  std::string itemName;
  bool priced = false;
  std::string message;
};

struct RepriceOutcome {
  RepriceStatus status = RepriceStatus::NothingToReprice;
  std::vector<RepricedRun> runs;
};

// Budget copy and parameters: copies a class of a budget into another
// budget, deletes it, lists the quota parameters its items use and reprices
// every item that uses a parameter value after the value changes.
class YsCopy {
 public:
  YsCopy(SQLTools& quota, SQLTools& budget);
  virtual ~YsCopy() = default;

  // Copy page form: source YSNF, LIST, YSLB, GC1; target YSNF2, YSMC2, YSLB2.
  // The items, the target's register row when it has none yet, and the rate
  // fees of the copied class are stored in one transaction.
  CopyStatus DataCopy(const FieldMap& form);
  // Delete page form YSNF, LIST, YSLB, GC1: the whole part, in one transaction.
  CopyStatus del(const FieldMap& form);

  // The parameter values of the session's part, most used first.
  std::vector<ParmEntry> parmEntries(const FieldMap& session);
  std::string parmTab(const FieldMap& session);
  // Query fields parm, value, gcdms: the input row for a new value.
  std::string getParmMenu(const FieldMap& query);
  // Form HD (parameter), OLD (its value), IN (new value); session YSNF,
  // LIST, YSLB, GC1, gcdms. Every run of the listed items that uses the old
  // value is repriced with the new one, all in one transaction or none.
  RepriceOutcome reprice(const FieldMap& form, const FieldMap& session);
  std::string update(const FieldMap& form, const FieldMap& session);

 private:
  std::string itemName(const std::string& code) const;
  TextList copyStatements(const BudgetPart& source, const BudgetPart& target, const FieldMap& registerRow);
  bool repriceRuns(const BudgetPart& part, const std::string& code, const FieldMap& form, RepriceBatch& batch,
                   RepriceOutcome& outcome);

  SQLTools& quota_;
  SQLTools& budget_;
  ItemBook fees_;
  ItemBook workloads_;
  XmlWorkFlow workflow_;
  YsFy feeBean_;
  YsGzl workloadBean_;
};

}  // namespace qw
