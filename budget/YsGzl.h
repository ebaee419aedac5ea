#pragma once

#include <string>

#include "budget/FeeForms.h"
#include "budget/ItemBook.h"
#include "quota/XmlWorkFlow.h"
#include "store/SQLTools.h"
#include "store/Types.h"

namespace qw {

// Messages of the workload quick entry (field "msg"); the others are the fee
// items' (YsFy.h).
constexpr const char* kWorkloadError = "工作量错误：";
constexpr const char* kZeroWorkload = "零工作量 !";

// Workload items of a budget (B_YS_GZLB): quantities computed from workload
// definitions or entered by hand, classified by the workload tree. Every
// change of a workload item recomputes the rate fees of its class, since rate
// fees may be multiplied or divided by workloads.
class YsGzl {
 public:
  YsGzl(SQLTools& quota, SQLTools& budget);
  virtual ~YsGzl() = default;

  // Changes. statements are run first in the same transaction.
  bool insert(FieldMap form, TextList statements);
  bool update(FieldMap form);
  bool del(const FieldMap& form);

  // The workload at the confirmation step: the definition's factor with the
  // entered workloads applied (被除数 divides the entered value by it). The
  // factor is the PricedItem's price, the workload its amount.
  PricedItem quantifyItem(const FieldMap& form, const ItemKey& line, const std::string& gzl1);
  // Appends the statements of one save; false when the item is refused.
  bool buildWorkloadRowStatements(FieldMap& form, TextList& statements);

  // Pages.
  std::string getLeafList(const FieldMap& session);
  std::string getInsParams(const std::string& code, const std::string& gzl1, const std::string& ysmc,
                           const std::string& yslb, const std::string& ysnf);
  std::string getUpdParams(const std::string& revisionAndClass);
  std::string getInsMenu(const FieldMap& form, const FieldMap& session);
  std::string getUpdMenu(const FieldMap& form, const FieldMap& session);
  std::string getInsMenu3(const std::string& code, const std::string& ysmc, const std::string& yslb,
                          const std::string& ysnf);
  std::string getUpdMenu3(const std::string& revision);
  std::string selectRow(const std::string& yscs, const std::string& gcdm, const std::string& ysmc,
                        const std::string& yslb, const std::string& ysnf);
  std::string select(const FieldMap& form, std::string& sql);

  // Quick entry: quantify (or take the typed amount, or ready values) and
  // store at once.
  bool countGzl(FieldMap form, const std::string& revision, const std::string& gzl1, const std::string& code,
                const std::string& yslb, const std::string& ysmc, const std::string& ysnf, TextList statements,
                std::string& message);
  // Quantifies one run from its parameter form (HD<k>/IN<k>) and appends the
  // statements that store it as line; false, with the reason in message and
  // nothing appended, when the run cannot be quantified.
  bool buildQuantifiedWorkload(FieldMap form, const ItemKey& line, const std::string& gzl1, TextList& statements,
                               std::string& message);
  bool countGzl3(FieldMap form, const std::string& revision, const std::string& gzl1, const std::string& code,
                 const std::string& yslb, const std::string& ysmc, const std::string& ysnf, TextList statements,
                 std::string& message);
  bool addWorkloadFromValues(const FieldMap& values, const std::string& code, const std::string& yslb,
                             const std::string& ysmc, const std::string& ysnf, TextList statements,
                             std::string& message);
  // One row of ready values (DJ, GZL, GZL_MC, DJDW, DEBH, GCCS, GZLCS) as
  // revision line.yscs: appends the statements that store it (the recording
  // of the entered workload among them) and sets the row's message. False,
  // with the reason in message and nothing appended, when the row is
  // refused. Runs nothing, so a batch can store many rows in one
  // transaction and recompute the rate fees once.
  bool buildWorkloadFromValues(const FieldMap& values, const ItemKey& line, TextList& statements,
                               std::string& message);
  // The statements that remove one stored revision with its booked workloads.
  TextList removalStatements(const ItemKey& key);
  // The level-1 class of an item: from the tree, else from a stored row.
  std::string classOf(const ItemKey& key);
  void recomputeRateFees(const ItemKey& key, const std::string& gzl1);

  StoredWorkload storedItem(const ItemKey& key);

 private:
  bool storeQuick(FieldMap& form, const Decimal& amount, const std::string& code, const std::string& yslb,
                  const std::string& ysmc, const std::string& ysnf, TextList statements, std::string& message);

  SQLTools& budget_;
  SQLTools& quota_;
  ItemBook items_;
  XmlWorkFlow workflow_;
};

}  // namespace qw
