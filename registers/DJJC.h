#pragma once

#include <string>

#include "quota/XMLTools.h"
#include "store/SQLTools.h"
#include "store/Types.h"

namespace qw {

// The budget register (b_djb): one row per budget, named by year and name and
// classified by client and contractor unit (three levels each, the upper two
// taken from the unit trees) and four category levels.
class DJJC {
 public:
  explicit DJJC(SQLTools& budget);
  virtual ~DJJC() = default;

  // False when a unit tree is missing or unreadable; every call then fails
  // without touching the database.
  bool isLoaded() const { return loaded_; }

  // Saves the register page's form; the row named in "LIST" is replaced. The
  // name is taken without blanks around it and may not hold "|". "JFDW3" and
  // "YFDW3" name the unit by its code in the unit tree (or by its name); the
  // row stores the names of the unit and of its ancestors.
  bool save(const FieldMap& submitted, std::string& message);
  bool del(const FieldMap& form, std::string& message);
  // The chosen row as "ysmc|jfdw3|yfdw3|lb1|lb2|lb3|lb4"; seven "*" when
  // absent. The units are given as their codes in the trees, as the register
  // page's selects submit them; a unit the tree no longer has by its name.
  std::string search(const FieldMap& form);
  // The rows matching the query page's choices as a grid; a unit chosen by its
  // code matches its name and its ancestors' names.
  std::string select(const FieldMap& form);

 private:
  bool budgetExists(const std::string& year, const std::string& name);
  bool fillUnitLevels(FieldMap& form, const XMLTools& tree, const std::string& prefix) const;

  SQLTools& budget_;
  XMLTools clientUnits_;
  XMLTools contractorUnits_;
  bool loaded_ = false;
};

// The names of one year's budgets as the select "LIST".
std::string budgetNameList(SQLTools& budget, const std::string& year, const std::string& attributes);

}  // namespace qw
