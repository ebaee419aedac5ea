#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/BatchGrid.h"
#include "budget/ItemBook.h"
#include "budget/YsFy.h"
#include "budget/YsGzl.h"
#include "store/SQLTools.h"
#include "store/Types.h"

namespace qw {

// jsp names the kind of an item: "ys" for fee items, "gzl" for workload items.
constexpr const char* kFeeKind = "ys";
constexpr const char* kWorkloadKind = "gzl";

// Batch entry of a budget: the list of every item that can be entered for a
// class with its booked amount, the hand-entry forms, and the multi-row grid
// whose filled rows are stored as items of the code in one transaction.
class AutoCount {
 public:
  AutoCount(SQLTools& quota, SQLTools& budget);
  virtual ~AutoCount() = default;

  // The items of the session's class (GC1) for the budget LIST / YSLB / YSNF:
  // workload categories first, then the engineering items, rate fees left out.
  std::string getAutoList(const FieldMap& session);
  std::string getInputFyMenu(const std::string& code);
  std::string getInputGzlMenu(const std::string& code);
  std::string getMultiDH(const std::string& jsp, const std::string& code);
  std::string getMultiList(const std::string& jsp, const std::string& code);
  // The grid preceded by the items already stored for the code.
  std::string getMultiList2(const std::string& jsp, const std::string& code, const std::string& ysmc,
                            const std::string& yslb, const std::string& ysnf);

  // Stores every row of the posted grid whose quantity is filled, as new
  // revisions of the code, in one transaction followed by one recomputation
  // of the rate fees. All or nothing: when a row is refused nothing is
  // stored, the result is false and the message names each refused row with
  // its reason, one line each (plain text: the page escapes it). On success
  // the message is that of the last row.
  bool insertPL(const std::string& jsp, const std::string& code, const std::string& yslb, const std::string& ysmc,
                const std::string& ysnf, const FieldMap& form, std::string& message);
  // As insertPL, replacing every stored revision of the code: the removals
  // and the new rows commit together or not at all.
  bool updatePL(const std::string& jsp, const std::string& code, const std::string& yslb, const std::string& ysmc,
                const std::string& ysnf, const FieldMap& form, std::string& message);

  // The grid's columns for an item of the kind; status says what is missing.
  GridLayout layoutOf(const std::string& jsp, const std::string& code);

 private:
  bool storeBatch(const std::string& jsp, const ItemKey& budgetLine, const FieldMap& form, bool replace,
                  std::string& message);
  TextList removalStatements(const std::string& jsp, const ItemKey& line);
  bool buildRow(const std::string& jsp, const FieldMap& values, const ItemKey& row, TextList& statements,
                std::string& message);
  FieldMap rowValues(const GridLayout& layout, const FieldMap& form, const std::string& r, int g, int last,
                     std::string& shown);
  std::string inputMenu(const ItemBook& items, const std::string& code);
  TextMap bookedAmounts(const ItemKind& kind, const ItemKey& budget, const TextList& codes);
  ResultTable quotaRows(const GridLayout& layout);

  SQLTools& quota_;
  SQLTools& budget_;
  ItemBook fees_;
  ItemBook workloads_;
  // The item handlers load their trees and engines: made when a batch is
  // stored, not for the pages that only read.
  YsFy& feeHandler();
  YsGzl& workloadHandler();
  std::optional<YsFy> feeHandler_;
  std::optional<YsGzl> workloadHandler_;
};

}  // namespace qw
