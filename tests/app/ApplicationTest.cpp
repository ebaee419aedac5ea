#include "app/Application.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "registers/Login.h"
#include "store/SQLTools.h"
#include "store/Schema.h"
#include "tests/support/TestDir.h"

namespace qw::test {
namespace {

// Runs the command line in this process and puts back what a run changes
// (current directory, signal mask, standard input).
class ApplicationTest : public ::testing::Test {
 protected:
  int run(std::vector<std::string> arguments, const std::string& input = "") {
    auto directory = std::filesystem::current_path();
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    std::istringstream in(input);
    std::streambuf* standardInput = std::cin.rdbuf(in.rdbuf());
    arguments.insert(arguments.begin(), "quillwork");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    testing::internal::CaptureStderr();
    int status = runApplication(static_cast<int>(argv.size()), argv.data());
    errors_ = testing::internal::GetCapturedStderr();
    std::cin.rdbuf(standardInput);
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    std::filesystem::current_path(directory);
    return status;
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
  ASSERT_EQ(run({"adduser", "admin", "--dir", dir_.path()}, "s3cret|x\n"), 0) << errors_;
  EXPECT_EQ(run({"--dir", dir_.path(), "adduser", "admin"}, "other\n"), 1);
  EXPECT_NE(errors_.find("这个用户名系统已经存在"), std::string::npos) << errors_;
  SQLTools budget(dir_.path(), kBudgetFile);
  EXPECT_TRUE(Login(budget).loginCheck("admin|s3cret|x"));
}

TEST_F(ApplicationTest, ADatabaseThatCannotBeOpenedEndsTheStartWithOneLine) {
  std::ofstream(dir_.path() + "/DE.FDB") << "not a database";
  EXPECT_EQ(run({"--no-window", "--dir", dir_.path()}), 1);
  EXPECT_EQ(errors_.find("quillwork: cannot open " + dir_.path() + "/DE.FDB: "), 0u) << errors_;
  EXPECT_GT(errors_.size(), std::string("quillwork: cannot open " + dir_.path() + "/DE.FDB: ").size() + 1);
  EXPECT_EQ(errors_.find('\n'), errors_.size() - 1) << errors_;
}

TEST_F(ApplicationTest, UnknownArgumentsShowTheUsage) {
  for (std::vector<std::string> arguments : std::vector<std::vector<std::string>>{
           {"serve"}, {"--port", "99999"}, {"--port"}, {"adduser"}, {"--token", ""}, {"init", "init"}}) {
    EXPECT_EQ(run(arguments), 2) << arguments[0];
    EXPECT_EQ(errors_.find("usage: quillwork"), 0u);
  }
}

}  // namespace
}  // namespace qw::test
