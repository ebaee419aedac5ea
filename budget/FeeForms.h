#pragma once

#include <string>

#include "store/Decimal.h"
#include "store/Types.h"

namespace qw {

// How pricing one item ended.
enum class PriceStatus {
  Priced,
  PriceNotANumber,     // the engine's price text is not a number
  WorkloadNotANumber,  // an entered workload is not a number
  DivisionByZero,      // a workload that divides is 0
  ZeroCompositePrice,  // a composite unit price of 0 cannot be split
};

// A priced item: what the engine found and the amount after the workloads.
struct PricedItem {
  PriceStatus status = PriceStatus::Priced;
  std::string priceText;  // the engine's price, four decimals
  std::string engineMessage;  // why the engine gave no price, when it says
  Decimal price;
  Decimal amount;         // the price with the workloads applied, unrounded
  std::string gzlcs;
  std::string quotaUnit, quotaNumber, description, formulaDescription, engineeringParams;
  std::string winter, night, interference;

  // The texts the item stores: dj and fy with two decimals.
  std::string dj() const;
  std::string fy() const;
  // Why the item cannot be priced, for the error row.
  std::string errorText() const;
};

// The rows that open every item form: the budget, the revision and the class.
struct ItemHeading {
  std::string ysnf, yslb, ysmc, yscs, gcdm;
  TextList levels;  // GC1 … GC9 labels
};

// The stored values of a fee item that the change forms show.
struct StoredFee {
  std::string dj, djdw, debh, gzlcs, gccs, jsgs, fy, tzFy, tzXs, bz, lb5, gylb;
};

// How the revision is offered: typed for a new item, fixed for a change.
enum class RevisionControl { Typed, Fixed };

// The fee forms, exactly as the pages expect their markup; every value is
// escaped.
std::string feeFormStart();
std::string headingRows(const ItemHeading& heading, RevisionControl revision);
std::string errorRow(const std::string& text);
std::string renderInsMenu(const ItemHeading& heading, const PricedItem& priced);
std::string renderUpdMenu(const ItemHeading& heading, const PricedItem& priced, const StoredFee& stored);
std::string renderInsMenu3(const ItemHeading& heading);
std::string renderUpdMenu3(const ItemHeading& heading, const StoredFee& stored);

}  // namespace qw
