#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

#include "app/PageServer.h"
#include "bridge/BeanBridge.h"
#include "store/SQLTools.h"
#include "store/Schema.h"
#include "tests/support/Databases.h"
#include "tests/support/TestDir.h"

namespace qw::test {

// Both databases in a working directory of their own, served by a page
// server of its own on a free port of 127.0.0.1 from a thread, and a client
// of it. `token` is the run's access token.
class ServedApp : public ::testing::Test {
 protected:
  explicit ServedApp(std::string token) : token_(std::move(token)) {}

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(openDatabases(dir_.path(), quota_, budget_, error)) << error;
    bridge_ = std::make_unique<BeanBridge>(*quota_, *budget_, dir_.path());
    server_ = std::make_unique<PageServer>(*bridge_, token_);
    ASSERT_TRUE(server_->bind(0));
    serving_ = std::thread([this] { server_->run(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
  }
  void TearDown() override {
    if (serving_.joinable()) {
      server_->stop();
      serving_.join();
    }
  }

  std::string token_;
  TestDir dir_;
  std::unique_ptr<SQLTools> quota_;
  std::unique_ptr<SQLTools> budget_;
  std::unique_ptr<BeanBridge> bridge_;
  std::unique_ptr<PageServer> server_;
  std::thread serving_;
  std::unique_ptr<httplib::Client> client_;
};

}  // namespace qw::test
