/*
 * Tests Log, which appends numbered entries to Log::fileName() in the given directory. Each Log
 * object numbers its entries from 1. The first entry of a process empties the file, and later
 * objects append to it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "store/Log.h"
#include "tests/support/TestDir.h"

namespace qw::test {
namespace {

std::string wholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// An entry is a "第 n 步：" line, an 信息 line, an optional 输出内容 line and then two blank lines.
TEST(Log, EntriesAreNumberedPerObjectAndSeparatedByABlankLine) {
  TestDir dir;
  Log log(dir.path());
  log.info("x");
  log.output("m", "t");
  log.info("x");
  EXPECT_EQ(wholeFile(dir.path() + "/" + Log::fileName()),
            "第 1 步：\n信息： x\n\n\n"
            "第 2 步：\n信息： m\n输出内容： t\n\n\n"
            "第 3 步：\n信息： x\n\n\n");

  Log other(dir.path());
  other.info("y");
  EXPECT_NE(wholeFile(dir.path() + "/" + Log::fileName()).find("第 3 步：\n信息： x\n\n\n第 1 步：\n信息： y\n\n\n"),
            std::string::npos)
      << "a second object numbers its own entries into the same file";
}

TEST(Log, ListsAndMapsAreWrittenInline) {
  TestDir dir;
  Log log(dir.path());
  // The map is written sorted by key, a=1 before b=2, each item followed by ",  ". List items are
  // each followed by " ,".
  log.outputMap("参数值。", {{"b", "2"}, {"a", "1"}});
  log.outputList("列表", {"p", "q"});
  EXPECT_EQ(wholeFile(dir.path() + "/" + Log::fileName()),
            "第 1 步：\n信息： 参数值。\n输出内容： a=1,  b=2,  \n\n\n"
            "第 2 步：\n信息： 列表\n输出内容： p ,q ,\n\n\n");
}

// The first entry of a run empties the file, so it holds only this run's
// entries. The check runs in a fresh process, where no entry has been written.
TEST(Log, TheFirstEntryOfARunEmptiesTheFile) {
  // The threadsafe style re-runs the test binary for the block, so the block runs in a process
  // that has written no entry yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TestDir dir;
        std::string path = dir.path() + "/" + Log::fileName();
        std::ofstream(path) << "第 9 步：\n信息： an earlier run\n\n\n";
        Log log(dir.path());
        log.info("x");
        std::exit(wholeFile(path) == "第 1 步：\n信息： x\n\n\n" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Writing to a directory that does not exist must not throw or stop the program; the entries are
// simply lost.
TEST(Log, AnUnwritableDirectoryCostsNothingButTheEntry) {
  Log log("/nonexistent/directory/for/quillwork");
  log.info("lost");
  log.outputMap("lost", {{"a", "1"}});
  SUCCEED();
}

}  // namespace
}  // namespace qw::test
