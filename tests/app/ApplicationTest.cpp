/*
 * Runs the program's command line in-process, feeding it arguments and standard input text and
 * collecting its error output in errors_; each test uses its own TestDir. The tests check init and
 * adduser, how a start ends on unreadable, incomplete or damaged databases and on a busy port, the
 * lock folder the engine is pointed at, and the address handed to the browser. They also check the
 * exit codes: 0 on success, 1 on failure, and 2 with the usage text for bad arguments.
 */
#include "app/Application.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "registers/Login.h"
#include "store/SQLTools.h"
#include "store/Schema.h"
#include "tests/support/CommandLine.h"
#include "tests/support/TestDir.h"

namespace qw::test {
namespace {

// Runs the command line in this process.
class ApplicationTest : public ::testing::Test {
 protected:
  // The usage loop expects the usage text at offset 0 on every pass, so each run must leave
  // errors_ starting with that run's own output.
  int run(std::vector<std::string> arguments, const std::string& input = "") {
    return runCommandLine(std::move(arguments), input, errors_);
  }

  TestDir dir_;
  std::string errors_;
};

TEST_F(ApplicationTest, InitCreatesBothDatabasesInTheChosenDirectory) {
  EXPECT_EQ(run({"init", "--dir", dir_.path()}), 0) << errors_;
  EXPECT_TRUE(std::filesystem::exists(dir_.path() + "/DE.FDB"));
  EXPECT_TRUE(std::filesystem::exists(dir_.path() + "/YS.FDB"));
}

TEST_F(ApplicationTest, AddUserReadsThePasswordFromStandardInput) {
  // The password is the whole input line without its CR LF, with the inner space kept, which is
  // why the later login text "admin|s3cret x" matches.
  ASSERT_EQ(run({"adduser", "admin", "--dir", dir_.path()}, "s3cret x\r\n"), 0) << errors_;
  // A second adduser with the same name fails with 1. Here --dir comes before the command, which
  // shows the option order does not matter.
  EXPECT_EQ(run({"--dir", dir_.path(), "adduser", "admin"}, "other\n"), 1);
  EXPECT_NE(errors_.find("这个用户名系统已经存在"), std::string::npos) << errors_;
  SQLTools budget(dir_.path(), kBudgetFile);
  EXPECT_TRUE(Login(budget).loginCheck("admin|s3cret x"));
}

TEST_F(ApplicationTest, ADatabaseThatCannotBeOpenedEndsTheStartWithOneLine) {
  // A file that exists but does not hold a database.
  std::ofstream(dir_.path() + "/DE.FDB") << "not a database";
  EXPECT_EQ(run({"--no-window", "--dir", dir_.path()}), 1);
  EXPECT_EQ(errors_.find("quillwork: cannot open " + dir_.path() + "/DE.FDB: "), 0u) << errors_;
  // The error must be longer than the prefix plus one character: at least one character of reason,
  // plus the newline.
  EXPECT_GT(errors_.size(), std::string("quillwork: cannot open " + dir_.path() + "/DE.FDB: ").size() + 1);
  // The error must be a single line: its only newline is its last character.
  EXPECT_EQ(errors_.find('\n'), errors_.size() - 1) << errors_;
}

TEST_F(ApplicationTest, AddUserRefusesWhatThePasswordPageRefuses) {
  struct Case {
    const char* name;
    const char* password;
    const char* message;
  };
  // Covers an empty password and a "|" in either the name or the password. "|" is the character
  // that separates name and password in loginCheck's text.
  const Case cases[] = {{"admin", "\n", "密码不能为空"},
                        {"a|b", "pw\n", "不能含有“|”"},
                        {"admin", "p|w\n", "不能含有“|”"}};
  for (const Case& c : cases) {
    EXPECT_EQ(run({"adduser", c.name, "--dir", dir_.path()}, c.password), 1) << c.name;
    EXPECT_NE(errors_.find(c.message), std::string::npos) << errors_;
  }
  SQLTools budget(dir_.path(), kBudgetFile);
  // None of the refused adds left a user behind.
  EXPECT_FALSE(Login(budget).hasUsers());
}

TEST_F(ApplicationTest, APartlyCreatedDatabaseIsReportedAtStart) {
  ASSERT_EQ(run({"init", "--dir", dir_.path()}), 0) << errors_;
  {
    SQLTools budget(dir_.path(), kBudgetFile);
    // Emptying one table leaves a file that still opens but lacks rows that init puts there. Both
    // a second init and a start must refuse it.
    ASSERT_TRUE(budget.execute("delete from b_xml2"));
  }
  EXPECT_EQ(run({"init", "--dir", dir_.path()}), 1);
  EXPECT_NE(errors_.find("YS.FDB is not a complete Quillwork database"), std::string::npos) << errors_;
  EXPECT_EQ(run({"--no-window", "--dir", dir_.path()}), 1);
  EXPECT_NE(errors_.find("YS.FDB is not a complete Quillwork database"), std::string::npos) << errors_;
}

TEST_F(ApplicationTest, ATruncatedDatabaseIsReportedAtStart) {
  ASSERT_EQ(run({"init", "--dir", dir_.path()}), 0) << errors_;
  // Cutting DE.FDB to 8192 bytes leaves a damaged database, which the next init must name in its
  // error.
  std::filesystem::resize_file(dir_.path() + "/DE.FDB", 8192);
  EXPECT_EQ(run({"init", "--dir", dir_.path()}), 1);
  EXPECT_NE(errors_.find("DE.FDB"), std::string::npos) << errors_;
}

TEST_F(ApplicationTest, NoFileIsLeftUnderAPartName) {
  ASSERT_EQ(run({"init", "--dir", dir_.path()}), 0) << errors_;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  // Only the two databases may remain, so creating them must leave no other file behind. Both
  // files must also be closed to group and others.
  EXPECT_EQ(names, (std::vector<std::string>{"DE.FDB", "YS.FDB"}));
  for (const char* file : {"/DE.FDB", "/YS.FDB"})
    EXPECT_EQ(std::filesystem::status(dir_.path() + file).permissions() &
                  (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none)
        << file;
}

TEST_F(ApplicationTest, TheEngineLocksInAFolderOfTheUsersOwn) {
  // The test changes two process-wide variables and restores their saved values at the end, so
  // later tests see the old ones.
  const char* saved = std::getenv("FIREBIRD_LOCK");
  std::string savedLock = saved ? saved : "";
  std::string savedRuntime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
  unsetenv("FIREBIRD_LOCK");
  setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  EXPECT_EQ(run({"init", "--dir", dir_.path()}), 0) << errors_;
  const char* lock = std::getenv("FIREBIRD_LOCK");
  // With FIREBIRD_LOCK unset, the program must set it to quillwork/firebird/ under
  // XDG_RUNTIME_DIR, trailing slash included, and create that folder with mode 0700.
  EXPECT_EQ(lock ? std::string(lock) : "", dir_.path() + "/quillwork/firebird/");
  struct stat info {};
  ASSERT_EQ(stat((dir_.path() + "/quillwork/firebird").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  if (saved) setenv("FIREBIRD_LOCK", savedLock.c_str(), 1); else unsetenv("FIREBIRD_LOCK");
  if (savedRuntime.empty()) unsetenv("XDG_RUNTIME_DIR"); else setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
}

// A stand-in browser writes the command line it was given into its log and
// ends at once, which ends the run.
TEST_F(ApplicationTest, TheWindowGetsALaunchCodeNeverTheToken) {
  TestDir bin;
  // The script prints each argument on its own line and exits 0 at once. Its exit closes the
  // window, which ends the program's run.
  std::ofstream(bin.path() + "/chromium") << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done\nexit 0\n";
  std::filesystem::permissions(bin.path() + "/chromium", std::filesystem::perms::owner_all);
  std::string savedPath = std::getenv("PATH");
  // Prepending the folder to PATH makes this script the chromium that is found first.
  setenv("PATH", (bin.path() + ":" + savedPath).c_str(), 1);
  testing::internal::CaptureStdout();
  // Port 0 asks for a free port, so the printed address must carry the real port instead.
  int status = run({"--dir", dir_.path(), "--port", "0", "--token", "secret-token-7"});
  std::string printed = testing::internal::GetCapturedStdout();
  setenv("PATH", savedPath.c_str(), 1);
  EXPECT_EQ(status, 0) << errors_;
  std::ifstream logFile(dir_.path() + "/browser.log");
  std::string log((std::istreambuf_iterator<char>(logFile)), {});
  // The browser's log may hold only a launch address. The token appears only in the address
  // printed on standard output, for opening by hand.
  EXPECT_NE(log.find("/index.htm?launch="), std::string::npos) << log;
  EXPECT_EQ(log.find("secret-token-7"), std::string::npos) << log;
  EXPECT_NE(printed.find("/index.htm?token=secret-token-7"), std::string::npos) << printed;
  EXPECT_EQ(printed.find(":0/"), std::string::npos) << "--port 0 serves on a free port: " << printed;
}

TEST_F(ApplicationTest, AStartOnAPortInUseEndsWithAClearMessage) {
  // Leaving sin_port at 0 lets the kernel pick a free loopback port, which getsockname reads back.
  // This listener holds that port while the program tries to use it.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::string port = std::to_string(ntohs(address.sin_port));
  EXPECT_EQ(run({"--no-window", "--dir", dir_.path(), "--port", port}), 1);
  // The listener is closed only after the run, so the port stays busy the whole time.
  close(listener);
  EXPECT_NE(errors_.find("cannot listen on 127.0.0.1:" + port + ": the port is in use"), std::string::npos) << errors_;
}

TEST_F(ApplicationTest, UnknownArgumentsShowTheUsage) {
  // Covers an unknown command, ports out of range or without a value, adduser without a name, an
  // empty token, and a repeated command.
  for (std::vector<std::string> arguments : std::vector<std::vector<std::string>>{
           {"serve"}, {"--port", "99999"}, {"--port", "-1"}, {"--port"}, {"adduser"}, {"--token", ""}, {"init", "init"}}) {
    EXPECT_EQ(run(arguments), 2) << arguments[0];
    EXPECT_EQ(errors_.find("usage: quillwork"), 0u);
  }
}

}  // namespace
}  // namespace qw::test
