#pragma once

#include <string>

#include "quota/XMLTools.h"
#include "store/SQLTools.h"

namespace qw {

// Quota customisation, browsing and editing: the bean over the definitions
// of the quota database and the item trees of the budget database.
class DeCustom {
 public:
  DeCustom(SQLTools& quota, SQLTools& budget);
  virtual ~DeCustom() = default;

  // The select "tableName" of every definition (optionALL) or of the "base"
  // definitions only (optionBase): engineering items first, then workload
  // categories, each in tree order.
  std::string optionALL();
  std::string optionBase();

 private:
  std::string definitionSelect(const std::string& filter);

  SQLTools& quota_;
  SQLTools& budget_;
  XMLTools gcTree_;
  XMLTools ztTree_;
};

}  // namespace qw
