#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bridge/BeanBridge.h"
#include "registers/Login.h"
#include "store/SQLTools.h"
#include "store/Schema.h"
#include "tests/support/Databases.h"
#include "tests/support/TestDir.h"

namespace qw::test {

// Both databases of a fresh working directory behind one bridge.
class BridgeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(openDatabases(dir_.path(), quota_, budget_, error)) << error;
    bridge_ = std::make_unique<BeanBridge>(*quota_, *budget_, dir_.path());
  }

  // The frame layout of the work area with one plain page in the work frame.
  static std::vector<FrameSnapshot> workArea(FrameSnapshot work) {
    work.path = {3};
    return {{{0}, "top.htm", {}, {}}, {{1}, "menu", {}, {}}, {{2}, "swaphidd.htm", {}, {}}, std::move(work)};
  }

  BridgeAnswer call(const std::string& page, const std::string& bean, const std::string& method,
                    const std::string& params, std::vector<FrameSnapshot> frames = {},
                    std::optional<FrameSnapshot> top = std::nullopt) {
    return bridge_->userBeans({page, bean, method, params}, PageDocument(std::move(frames), std::move(top)));
  }

  void run(const std::string& sql) { ASSERT_TRUE(budget_->execute(sql)) << sql; }

  // Adds the user and logs in with it through the bridge, as the login page does.
  void logIn(const std::string& user = "admin", const std::string& password = "secret") {
    std::string message;
    ASSERT_TRUE(Login(*budget_).insert({{"newUserName", user}, {"newPassword", password}, {"Password", password}},
                                       message))
        << message;
    ASSERT_TRUE(call("", "Login", "loginCheck", user + "|" + password).result);
  }

  BeanBridge& bridge() { return *bridge_; }
  SQLTools& quota() { return *quota_; }
  SQLTools& budget() { return *budget_; }
  const std::string& dir() const { return dir_.path(); }

 private:
  TestDir dir_;
  std::unique_ptr<SQLTools> quota_;
  std::unique_ptr<SQLTools> budget_;
  std::unique_ptr<BeanBridge> bridge_;
};

}  // namespace qw::test
