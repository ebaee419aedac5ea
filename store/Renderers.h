#pragma once

#include <string>

#include "store/SQLTools.h"
#include "store/Types.h"

namespace qw {

// The leaves of one engineering class, as four parallel lists with one entry
// per leaf.
struct ItemLeaves {
  TextList codes;
  TextList names;
  TextList paths;
  TextList treeTypes;
};

// What the item list of one budget is drawn from.
struct ItemListRequest {
  std::string sql;        // contains "from"; its second column is yscs
  std::string notSummed;  // comma list of column names that get no totals
  std::string table;      // B_YS_FYB or B_YS_GZLB, also the dictionary table
  std::string ysmc;
  std::string yslb;
  std::string prefix;     // page prefix of the links, "ys" for fee items
  TextMap menuTypes;      // definition code -> menu_type
  ItemLeaves leaves;
};

// HTML fragments built from query results. The markup is part of the page
// contract: scripts find rows by id=tdt and ln, inputs by the names V and H,
// buttons by B_, D_ and ADD. Every value read from the database is escaped.
class Renderers {
 public:
  explicit Renderers(SQLTools& db) : db_(db) {}
  virtual ~Renderers() = default;

  std::string getSelect(const std::string& sql, const std::string& name, const std::string& attributes);
  std::string getGrid(const std::string& sql, const std::string& table, const std::string& headerNames);
  std::string getSumGrid(const std::string& sql, const std::string& table, const std::string& headerNames);
  std::string getEditGrid(const std::string& table);
  std::string getRecordView(const std::string& sql, const std::string& table);
  std::string getItemList(const ItemListRequest& request);

  // Six-decimal texts lose their trailing zeros: 12.500000 -> 12.5, 3.000000 -> 3.
  static std::string trimZeros(const std::string& text);
  // trimZeros, escaped, with a plain zero shown as an empty cell.
  static std::string numberCell(const std::string& text);
  // The last levels of a classification path "1.x|2.y|...".
  static std::string shortPath(const std::string& path);

 private:
  std::string grid(const std::string& sql, const std::string& table, const std::string& headerNames, bool withTotals);

  SQLTools& db_;
};

}  // namespace qw
