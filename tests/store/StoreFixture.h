#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "store/SQLTools.h"
#include "store/Schema.h"
#include "tests/support/TestDir.h"

namespace qw::test {

// A fresh working directory with a real database file of the given kind,
// opened through the database object.
class StoreFixture : public ::testing::Test {
 protected:
  void openDatabase(const char* fileName, DatabaseKind kind) {
    std::string error;
    ASSERT_TRUE(ensureDatabase(dir_.path(), fileName, kind, error)) << error;
    db_ = std::make_unique<SQLTools>(dir_.path(), fileName);
    ASSERT_TRUE(db_->isOpen()) << db_->openError();
  }
  void openBudget() { openDatabase(kBudgetFile, DatabaseKind::Budget); }
  void openQuota() { openDatabase(kQuotaFile, DatabaseKind::Quota); }
  // Both files of the working directory: db() the budget, other() the quota.
  void openBoth() {
    openQuota();
    other_ = std::move(db_);
    openBudget();
  }

  // Runs statements that the test needs to succeed.
  void run(const std::string& sql) { ASSERT_TRUE(db_->execute(sql)) << sql; }

  SQLTools& db() { return *db_; }
  SQLTools& other() { return *other_; }
  const std::string& dir() const { return dir_.path(); }

 private:
  TestDir dir_;
  std::unique_ptr<SQLTools> db_;
  std::unique_ptr<SQLTools> other_;
};

}  // namespace qw::test
