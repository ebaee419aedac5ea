#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "budget/FeeForms.h"
#include "budget/ItemKind.h"
#include "quota/Definition.h"
#include "quota/XMLTools.h"
#include "quota/XmlWorkFlow.h"
#include "store/Decimal.h"
#include "store/SQLTools.h"
#include "store/Types.h"

namespace qw {

// The five texts that name one item: budget year, category and name, the
// code and the revision.
struct ItemKey {
  std::string ysnf, yslb, ysmc, gcdm, yscs;

  // From the form fields YSNF, YSLB, YSMC, GCDM, YSCS.
  static ItemKey fromForm(const FieldMap& form);
  // From a revision chooser value: ysnf|yslb|ysmc|gcdm|yscs.
  static ItemKey fromRevision(const std::string& joined);
  // " where ysnf='…' and yslb='…' and ysmc='…' and gcdm='…' and yscs=N".
  std::string where() const;
  // The budget only: " where ysnf='…' and yslb='…' and ysmc='…'".
  std::string budgetWhere() const;
};

// A revision as users type it: a whole number from 1 on.
bool isWholeRevision(const std::string& text);

// The outcome of applying a definition's workloads to a price.
enum class WorkloadStatus { Done, DivisionByZero, NotANumber };

struct WorkloadResult {
  WorkloadStatus status = WorkloadStatus::Done;
  Decimal amount;
  std::string gzlcs;  // the engine's workload parameters and each entered workload
};

// A row of ready values as the form of an item: the amount is the entered
// quantity × the price.
struct ValuesRow {
  FieldMap form;
  Decimal amount;
};

// The register's units and categories of a budget, and how its items are
// brought in line with them.
struct RegisterCopy {
  FieldMap fields;         // JFDW1 … LB4
  std::string differs;     // "(…)": a row's condition of holding other values
  std::string assignment;  // "update <table> set jfdw1=…,…"

  // The statement that copies the fields into the rows of where (" where …")
  // that differ.
  std::string update(const std::string& where) const;
};

// The item logic that fee items and workload items share, run on the table,
// tree and decimals of one ItemKind. One object serves one bean call.
class ItemBook {
 public:
  ItemBook(const ItemKind& kind, SQLTools& quota, SQLTools& budget);
  virtual ~ItemBook() = default;

  const ItemKind& kind() const { return kind_; }
  const XMLTools& tree() const { return tree_; }

  // "1.装饰|2.地面|3.铺贴|": the names from the top down to the item; empty
  // when no item of the tree has the code.
  std::string path(const std::string& code) const;
  // The labels of the levels 1 … levels(); " " below the item's own level.
  TextList levels(const std::string& code) const;
  // Sets the level fields (GC1 … GC9 or GZL1 … GZL4) of a form.
  void fillLevels(FieldMap& form, const std::string& code) const;
  // The item's own label: its name without the level prefix.
  std::string label(const std::string& code) const;

  // The amount as the kind prints it: two decimals for fees, four for workloads.
  std::string formatAmount(const Decimal& amount) const;
  // Sets the amount of an entered item into its form, with no adjustment,
  // coefficient or note, and the item's budget and code from line.
  void fillAmount(FieldMap& form, const Decimal& amount, const ItemKey& line) const;

  // The heading rows of an item form: budget, revision and class levels.
  ItemHeading heading(const ItemKey& key) const;

  // The highest stored revision of the item plus one ("1" when none).
  std::string nextRevision(const std::string& ysnf, const std::string& yslb, const std::string& ysmc,
                           const std::string& gcdm);
  // The revision of a quick entry: the caller's when it is not "0", else the
  // form's "yscs" when typed, else the next one.
  std::string quickRevision(const FieldMap& form, const std::string& revision, const std::string& code,
                            const std::string& yslb, const std::string& ysmc, const std::string& ysnf);
  // The stored parameters 'name=value' of an item (engineering and workload
  // parameters together), for its change form.
  TextMap storedParams(const ItemKey& key);
  // The definition's tree type; "input" when the code has no definition.
  std::string treeType(const std::string& code);
  // Whether the quota database has a definition row for the code.
  bool hasDefinitionRow(const std::string& code);
  // The definition that prices (or quantifies) an item as stored, and with a
  // clone resolved to the definition it refers to (whose code names the
  // quota table); none when it cannot be read. Read once per code.
  struct Loaded {
    XMLTools own;
    XMLTools resolved;
    std::string resolvedCode;
  };
  std::optional<Loaded> definitionOf(const std::string& code);

  // Applies the workloads of a definition to a price (or factor): each
  // entered value (raised to its minimum) is added, subtracted, multiplied or
  // divided as its method says, and recorded for the budget line.
  WorkloadResult applyWorkloads(XmlWorkFlow& workflow, const Decimal& start, const std::vector<Workload>& workloads,
                                const FieldMap& form, const ItemKey& line, const std::string& gc1);

  // Evaluates the item's definition (the unit-price or workload key of the
  // line's code) for the entered parameters and applies its workloads: the
  // engine's value is the PricedItem's price, the result its amount.
  PricedItem evaluate(XmlWorkFlow& workflow, const FieldMap& form, const ItemKey& line, const std::string& levelOne);

  // The statements that book the line's recorded workloads with the item
  // revision in B_GZL.
  TextList ledgerStatements(const FieldMap& form);
  // The form of an item of ready values (DJ, GZL, GZL_MC, DJDW, DEBH, GCCS,
  // GZLCS, LB5, GYLB) as revision line.yscs, its amount in the kind's
  // decimals.
  ValuesRow valuesRow(const FieldMap& values, const ItemKey& line) const;
  // Records an entered workload of the line without storing it: appends the
  // statement that stores it, and the ledger rows of the line's later items
  // book it as if it were stored. A batch so records each row's workload in
  // its own transaction.
  void recordInput(const ItemKey& line, const std::string& gc1, const std::string& name, const std::string& value,
                   TextList& statements);
  // The statement that copies the register's units and categories into the
  // items of the budget that hold other values; none when the budget has no
  // register row or no stored item differs.
  std::optional<std::string> registerUpdate(const ItemKey& key);
  // The same with the register's fields and the condition of a row that
  // differs; none when the budget has no register row.
  std::optional<RegisterCopy> registerCopy(const ItemKey& key);
  // Whether stored rows of the budget hold other values than its register.
  bool rowsDiffer(const ItemKey& key, const RegisterCopy& copy);
  // The register's units and categories (JFDW1 … LB4) as form fields.
  FieldMap registerFields(const ItemKey& key);
  // The insert statement of one item row.
  std::string insertStatement(const FieldMap& values);
  // The derived amount: (amount + adjustment) × coefficient, the coefficient
  // only when it is not zero; "%f" text.
  std::string derivedAmount(const FieldMap& form) const;

  // Pages shared by both kinds of item.
  // The leaves of the session's level-1 class with the items stored under
  // each (session LIST, YSLB, YSNF and GC1 or GZL1).
  std::string leafList(const FieldMap& session);
  // The record view of one item.
  std::string recordView(const ItemKey& key);
  // The items the query form selects, in a summed grid; sql is the query run.
  std::string listing(const FieldMap& form, std::string& sql);
  // " where " + the filled conditions of a query form, or nothing.
  std::string filterOf(const FieldMap& form) const;

 private:
  // A workload recorded for a budget line (b_gzl_tmp).
  struct RecordedInput {
    std::string name, value, gc1;
  };
  struct DefinitionRow {
    bool exists = false;
    std::string treeType;
  };
  std::vector<RecordedInput> readInputs(const ItemKey& line);
  FieldMap readRegisterFields(const ItemKey& key);
  PricedItem evaluateLine(XmlWorkFlow& workflow, const FieldMap& form, const ItemKey& line,
                          const std::string& levelOne);
  std::optional<Loaded> loadDefinition(const std::string& code);
  const DefinitionRow& definitionRow(const std::string& code);

  const ItemKind& kind_;
  SQLTools& quota_;
  SQLTools& budget_;
  XMLTools tree_;
  // Read once per object: one bean call may store many rows.
  TextMap fieldTypes_;
  TextMap ledgerTypes_;
  std::map<std::string, DefinitionRow> definitionRows_;
  std::map<std::string, std::optional<Loaded>> definitions_;
  // The recorded workloads of the lines this bean call reads or records,
  // with its pending ones; each line is read from the database once.
  std::map<std::string, std::vector<RecordedInput>> recorded_;
  std::map<std::string, FieldMap> registers_;  // by year and name
  std::map<std::string, bool> differing_;      // by budget
};

}  // namespace qw
