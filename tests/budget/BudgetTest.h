/*
 * Base fixture for budget bean tests. SetUp builds a BudgetWorld in a fresh test directory and
 * stops the test if the world is not ok. bean() and workloadBean() build new YsFy and YsGzl
 * objects over the world's quota and budget databases on every call. The other helpers build item
 * forms, parameter forms and item keys for the sample budget, and count its rows in b_ys_fyb.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "budget/YsFy.h"
#include "budget/YsGzl.h"
#include "tests/support/BudgetFixture.h"
#include "tests/support/TestDir.h"

namespace qw::test {

// The shared budget in a working directory of its own, and fresh beans over it.
class BudgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = std::make_unique<BudgetWorld>(dir_.path());
    ASSERT_TRUE(world_->ok());
  }

  BudgetWorld& world() { return *world_; }
  SQLTools& budget() { return world_->budget(); }
  // A new bean on each call, so no bean state carries over from one step to the next.
  YsFy bean() { return YsFy(world_->quota(), world_->budget()); }
  YsGzl workloadBean() { return YsGzl(world_->quota(), world_->budget()); }

  // The confirmation form of an item of this budget.
  FieldMap itemForm(const std::string& code, const std::string& yscs, const std::string& fy) {
    FieldMap form{{"YSNF", BudgetWorld::kYear}, {"YSLB", BudgetWorld::kCategory}, {"YSMC", BudgetWorld::kBudget},
                  {"GCDM", code},               {"YSCS", yscs},                   {"FY", fy}};
    TextList levels(9, " ");
    // The path is '|'-separated with one trailing character, which is dropped. A piece longer than
    // two characters whose first character is '3' fills GC3 from its third character on, and
    // likewise for 1 to 9. Levels not named stay a single blank.
    std::string path = world_->gc.path(code);
    for (const std::string& piece : split(path.empty() ? "" : path.substr(0, path.size() - 1), '|'))
      if (piece.size() > 2) levels[static_cast<std::size_t>(piece[0] - '1')] = piece.substr(2);
    for (std::size_t i = 0; i < 9; ++i) form["GC" + std::to_string(i + 1)] = levels[i];
    return form;
  }

  // The parameter form of the tiling item: 材质 and 面积, and workloads.
  static FieldMap tilingParams(const std::string& material, const std::string& area,
                               const std::vector<std::pair<std::string, std::string>>& workloads = {}) {
    FieldMap form{{"HD1", "材质"}, {"IN1", material}, {"HD2", "面积"}, {"IN2", area}};
    // Headings HDn pair with inputs INn; 材质 and 面积 take slots 1 and 2, and each workload takes the
    // next slot from 3 in the order given.
    int k = 3;
    for (const auto& [name, value] : workloads) {
      form["HD" + std::to_string(k)] = name;
      form["IN" + std::to_string(k)] = value;
      ++k;
    }
    return form;
  }

  // Key of a line of the sample budget; yscs defaults to 1.
  ItemKey line(const std::string& code, const std::string& yscs = "1") const {
    return {BudgetWorld::kYear, BudgetWorld::kCategory, BudgetWorld::kBudget, code, yscs};
  }

  std::string value(const std::string& sql) { return budget().getValue(sql); }
  // where is appended as written, so a non-empty filter must begin with ' and'.
  int count(const std::string& where) {
    return std::stoi(value("select count(*) from b_ys_fyb where ysmc='样板预算'" + where));
  }

  TestDir dir_;
  std::unique_ptr<BudgetWorld> world_;
};

}  // namespace qw::test
