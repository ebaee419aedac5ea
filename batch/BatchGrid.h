#pragma once

#include <string>
#include <vector>

#include "store/Types.h"

namespace qw {

// Why a multi-row grid cannot be shown for an item.
enum class GridStatus { Ready, NoDefinition, NoConditions, NoOutput, NoWorkloads };

// One workload column of the grid: a quantity field, or a select of a
// category list ("材料类别", "供应类别").
struct WorkloadColumn {
  std::string name;
  bool isList = false;
  TextList options;  // list columns: the empty entry first
};

// The columns of the multi-row grid of one item, as its definition gives them:
// the query conditions, the price (the first output) and the workloads.
struct GridLayout {
  GridStatus status = GridStatus::Ready;
  std::string table;  // the quota table, the (resolved) definition's code
  TextList conditions;
  std::string price;
  std::vector<WorkloadColumn> workloads;

  // Every column title in grid order.
  TextList titles() const;
  // The index of the first workload column (GzlCol) and of the last (ColNum).
  int firstWorkloadColumn() const { return static_cast<int>(conditions.size()) + 1; }
  int lastColumn() const { return static_cast<int>(titles().size()) - 1; }
};

// An item already stored for the code, as the grid shows it again: column
// title → stored value.
using StoredGridRow = TextMap;

// The grid markup. quotaRows holds the quota table's rows (header row 0 is
// not shown): each row's condition values and then its price. Stored rows
// come first, then the quota rows, then ten blank rows, numbered on from 1.
std::string renderGrid(const GridLayout& layout, const std::vector<StoredGridRow>& stored, const ResultTable& quotaRows);
// The message row shown instead of a grid the definition cannot give.
std::string renderGridMessage(GridStatus status);
// The navigation bar: one select per condition over its distinct values.
std::string renderNavigation(const GridLayout& layout, const std::vector<TextList>& values);

}  // namespace qw
