#include "app/BrowserWindow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>

#include "tests/support/TestDir.h"

namespace qw::test {
namespace {

// A stand-in "chromium" on PATH whose script plays the user or the machine.
class BrowserWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    setenv("PATH", (dir_.path() + ":" + savedPath_).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", savedPath_.c_str(), 1); }

  void browserScript(const std::string& body) {
    std::string file = dir_.path() + "/chromium";
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    chmod(file.c_str(), 0755);
  }

  // Whether onClosed was called within the wait.
  bool closedWithin(BrowserWindow& window, std::chrono::milliseconds wait) {
    auto closed = std::make_shared<std::promise<void>>();
    auto done = closed->get_future();
    window.watch([closed] { closed->set_value(); });
    return done.wait_for(wait) == std::future_status::ready;
  }

 private:
  TestDir dir_;
  std::string savedPath_;
};

TEST_F(BrowserWindowTest, ClosingTheWindowEndsTheRun) {
  browserScript("sleep 0.2; exit 0");
  BrowserWindow window;
  ASSERT_TRUE(window.open("http://127.0.0.1:1/index.htm"));
  EXPECT_TRUE(closedWithin(window, std::chrono::seconds(10)));
  window.close();
}

TEST_F(BrowserWindowTest, ABrowserThatFailsAtOnceLeavesTheRunGoing) {
  browserScript("exit 1");
  BrowserWindow window;
  ASSERT_TRUE(window.open("http://127.0.0.1:1/index.htm"));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(closedWithin(window, std::chrono::milliseconds(1500)));
  window.close();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("open the address above"), std::string::npos);
}

TEST_F(BrowserWindowTest, EndingTheRunClosesTheWindowWithoutReportingIt) {
  browserScript("exec sleep 30");
  BrowserWindow window;
  ASSERT_TRUE(window.open("http://127.0.0.1:1/index.htm"));
  bool called = false;
  window.watch([&called] { called = true; });
  auto started = std::chrono::steady_clock::now();
  window.close();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace qw::test
