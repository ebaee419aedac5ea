#pragma once

#include <memory>
#include <string>

#include "store/SQLTools.h"
#include "store/Schema.h"

namespace qw::test {

// Makes the two database files of dir when missing and opens them into quota
// and budget; false with the reason in error when either cannot be.
inline bool openDatabases(const std::string& dir, std::unique_ptr<SQLTools>& quota, std::unique_ptr<SQLTools>& budget,
                          std::string& error) {
  if (!ensureDatabase(dir, kQuotaFile, DatabaseKind::Quota, error) ||
      !ensureDatabase(dir, kBudgetFile, DatabaseKind::Budget, error))
    return false;
  quota = std::make_unique<SQLTools>(dir, kQuotaFile);
  budget = std::make_unique<SQLTools>(dir, kBudgetFile);
  for (SQLTools* db : {quota.get(), budget.get()})
    if (!db->isOpen()) {
      error = db->openError();
      return false;
    }
  return true;
}

}  // namespace qw::test
