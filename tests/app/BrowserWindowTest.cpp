/*
 * Tests BrowserWindow's open, watch and close against a shell script named chromium. SetUp puts
 * the script's folder first on PATH, and TearDown restores the old PATH. The script body plays the
 * browser: it exits soon, fails at once, or runs until it is ended. Its output lands in
 * browser.log in the test folder.
 */
#include "app/BrowserWindow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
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
    // The execute bit is needed for the PATH lookup to run the script.
    chmod(file.c_str(), 0755);
  }

  std::string log() const { return dir_.path() + "/browser.log"; }
  std::string logText() const {
    std::ifstream file(log());
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  // Whether onClosed was called within the wait.
  bool closedWithin(BrowserWindow& window, std::chrono::milliseconds wait) {
    // The promise is shared with the callback, so set_value stays valid even if onClosed fires
    // after this function has returned.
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
  // The browser exits normally after 0.2 s, and that exit must count as the window closing.
  browserScript("sleep 0.2; exit 0");
  BrowserWindow window;
  ASSERT_TRUE(window.open("http://127.0.0.1:1/index.htm", log()));
  EXPECT_TRUE(closedWithin(window, std::chrono::seconds(10)));
  window.close();
}

TEST_F(BrowserWindowTest, ABrowserThatFailsAtOnceLeavesTheRunGoing) {
  // A browser that fails at once is not a closed window. The run goes on and the user is told to
  // open the address above. The browser's own output, stderr and stdout in order, goes only to the
  // log.
  browserScript("echo 'Missing X server or $DISPLAY' >&2; echo started; exit 1");
  BrowserWindow window;
  ASSERT_TRUE(window.open("http://127.0.0.1:1/index.htm", log()));
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(closedWithin(window, std::chrono::milliseconds(1500)));
  window.close();
  std::string terminal = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_NE(terminal.find("open the address above"), std::string::npos);
  EXPECT_EQ(terminal.find("X server"), std::string::npos) << "the browser's own lines stay out of the terminal";
  EXPECT_EQ(logText(), "Missing X server or $DISPLAY\nstarted\n");
  struct stat info {};
  ASSERT_EQ(stat(log().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u) << "the log is its owner's alone";
}

TEST_F(BrowserWindowTest, EndingTheRunClosesTheWindowWithoutReportingIt) {
  // exec replaces the shell with sleep, so the process the window started is the one close must
  // end, within 5 s. Ending it this way must not be reported to the watch callback.
  browserScript("exec sleep 30");
  BrowserWindow window;
  ASSERT_TRUE(window.open("http://127.0.0.1:1/index.htm", log()));
  bool called = false;
  window.watch([&called] { called = true; });
  auto started = std::chrono::steady_clock::now();
  window.close();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace qw::test
