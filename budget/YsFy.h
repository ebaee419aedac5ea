#pragma once

#include <optional>
#include <string>
#include <vector>

#include "budget/FeeForms.h"
#include "budget/ItemBook.h"
#include "quota/XmlWorkFlow.h"
#include "store/Decimal.h"
#include "store/Log.h"
#include "store/SQLTools.h"
#include "store/Types.h"

namespace qw {

// Messages of the quick entry (field "msg").
constexpr const char* kFeeStored = "增加成功： ";
constexpr const char* kFeeStoreFailed = "数据增加出错 !";
constexpr const char* kNoQuota = "无定额 !";
constexpr const char* kZeroFee = "零费用 !";
constexpr const char* kPriceError = "单价错误：";

// The fees of one level-1 class summed per code and per value of every column
// a rate fee may select on (RateCondition::columns(), in that order).
struct ClassFee {
  std::string gcdm;
  std::vector<std::optional<std::string>> row;
  Decimal amount;
};

// Fee items of a budget (B_YS_FYB): priced from quota definitions, entered by
// hand or computed as rates of other fees. Every change of an item is
// followed by the recomputation of the rate fees of its level-1 class.
class YsFy {
 public:
  YsFy(SQLTools& quota, SQLTools& budget);
  virtual ~YsFy() = default;

  // Changes. statements are run first in the same transaction (the budget
  // copy hands over the removal of the old revision).
  bool insert(FieldMap form, TextList statements);
  bool update(FieldMap form);
  bool del(const FieldMap& form);

  // Pricing at the confirmation step: the engine's price for the entered
  // parameters with the workloads applied.
  PricedItem priceItem(const FieldMap& form, const ItemKey& line, const std::string& gc1);
  // Appends the statements of one save; false when the item is refused.
  bool buildFeeRowStatements(FieldMap& form, TextList& statements);
  // Appends the component rows of a composite unit price; false when the
  // item cannot be split (a composite price of 0).
  bool splitCompositePrice(const FieldMap& form, TextList& statements);
  void recomputeRateFees(const std::string& ysnf, const std::string& yslb, const std::string& ysmc,
                         const std::string& gcdm);
  // Recomputes the rate fees of one level-1 class (a workload item's class
  // is the level-1 label its rate factors select on).
  void recomputeClass(const std::string& ysnf, const std::string& yslb, const std::string& ysmc,
                      const std::string& gc1);
  // The changes of the class's rate fees, each a list of statements:
  // computed from the items of source and written for target with the given
  // register units and categories. A copy of a class hands the budget it is
  // copied from as source, so the rate fees are stored with the copy.
  std::vector<TextList> rateFeeChanges(const ItemKey& source, const ItemKey& target, const std::string& gc1,
                                       const FieldMap& registerFields);
  // Prices one run from its parameter form (HD<k>/IN<k>) and appends the
  // statements that store it as line; false, with the reason in message and
  // nothing appended, when the run cannot be priced. Nothing is run but the
  // engine's recording of the entered values.
  bool buildPricedFee(FieldMap form, const ItemKey& line, const std::string& gc1, TextList& statements,
                      std::string& message);

  // Pages.
  std::string getLeafList(const FieldMap& session);
  std::string getInsParams(const std::string& code, const std::string& gc1, const std::string& ysmc,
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
  std::string sum(const FieldMap& form, std::string& sql);

  // Quick entry: price (or take the typed amount) and store at once.
  bool countFy(FieldMap form, const std::string& revision, const std::string& gc1, const std::string& code,
               const std::string& yslb, const std::string& ysmc, const std::string& ysnf, TextList statements,
               std::string& message);
  bool countFy3(FieldMap form, const std::string& revision, const std::string& gc1, const std::string& code,
                const std::string& yslb, const std::string& ysmc, const std::string& ysnf, TextList statements,
                std::string& message);
  bool addFeeFromValues(const FieldMap& values, const std::string& code, const std::string& yslb,
                        const std::string& ysmc, const std::string& ysnf, TextList statements, std::string& message);
  // One row of ready values (DJ, GZL, GZL_MC, DJDW, DEBH, GCCS, GZLCS, LB5,
  // GYLB) as revision line.yscs: appends the statements that store it and
  // sets the row's message. False, with the reason in message and nothing
  // appended, when the row is refused. Runs nothing (the recording of the
  // entered workload is among the statements), so a batch can store many
  // rows in one transaction and recompute the rate fees once.
  bool buildFeeFromValues(const FieldMap& values, const ItemKey& line, TextList& statements, std::string& message);
  // The statements that remove one stored revision with its composite price
  // components and its booked workloads.
  TextList removalStatements(const ItemKey& key);

  // The stored item, for the change forms, copies and reports.
  StoredFee storedItem(const ItemKey& key);
  // The heading rows of an item form: budget, revision and class levels.
  ItemHeading heading(const ItemKey& key);

 private:
  // Where a store brings the rows of the budget in line with its register:
  // by an update in the store's own batch, or in the writing of the rate
  // fees that follows it (the stored row then carries the register's fields).
  enum class RegisterCopying { ByTheBatch, AfterTheStore };
  bool buildRowStatements(FieldMap& form, TextList& statements, RegisterCopying copying);
  void recomputeClass(const ItemKey& budget, const std::string& gc1, RegisterCopying copying);
  std::vector<TextList> classRateChanges(const ItemKey& source, const ItemKey& target, const std::string& gc1,
                                         const FieldMap& registerFields, const RegisterCopy* copy);
  bool storeAndRecompute(const ItemKey& key, const TextList& statements);
  bool store(FieldMap& form, TextList statements, bool checkKeyFree);
  bool storeQuick(FieldMap& form, const Decimal& amount, const std::string& code, const std::string& yslb,
                  const std::string& ysmc, const std::string& ysnf, TextList statements, std::string& message);
  std::string classOf(const ItemKey& key);
  std::optional<Decimal> rateBase(const std::string& code, const std::string& codes, const std::string& condition,
                                  const std::vector<ClassFee>& fees);
  Decimal rateFactorValue(const TextList& factor, const std::string& ysnf, const std::string& yslb,
                          const std::string& ysmc, const std::string& gc1);
  void writeRateChanges(const std::vector<TextList>& changes);
  Decimal componentPrice(const TextList& header, const TextList& row, int k, const std::string& source);

  SQLTools& budget_;
  SQLTools& quota_;
  ItemBook items_;
  XmlWorkFlow workflow_;
  Log log_;
};

}  // namespace qw
