/*
 * Checks that uploadedFile turns a relative path into a full path only when it names a plain file
 * directly inside the uploads folder of the working directory, and returns an empty string in
 * every other case. Each test builds its own directories through TestDir, so links can point
 * outside the working directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "store/UploadedFile.h"
#include "tests/support/TestDir.h"
#include "tests/support/WorkbookFixture.h"

namespace qw::test {
namespace {

namespace fs = std::filesystem;

TEST(UploadedFile, OnlyFilesOfTheUploadsFolderAreAccepted) {
  TestDir work, elsewhere;
  fs::create_directories(work.path() + "/uploads/inner");
  writeBytes(work.path() + "/uploads/ab12.xlsx", "x");
  writeBytes(work.path() + "/uploads/inner/c.csv", "x");
  writeBytes(work.path() + "/DE.FDB", "x");
  writeBytes(elsewhere.path() + "/secret.csv", "x");
  // The first link leads out of the working directory and the second stays inside uploads; both
  // are refused below, whatever their target.
  fs::create_symlink(elsewhere.path() + "/secret.csv", work.path() + "/uploads/link.csv");
  fs::create_symlink(work.path() + "/uploads/ab12.xlsx", work.path() + "/uploads/inside-link.xlsx");

  EXPECT_EQ(uploadedFile(work.path(), "uploads/ab12.xlsx"), work.path() + "/uploads/ab12.xlsx");
  const char* refused[] = {
      "",
      "uploads/",
      "uploads/none.xlsx",
      "uploads/inner",
      "uploads/inner/c.csv",
      "uploads/../DE.FDB",
      "uploads/..",
      "uploads/link.csv",
      "uploads/inside-link.xlsx",
      "./uploads/ab12.xlsx",
      "/etc/passwd",
      "DE.FDB",
      "UPLOADS/ab12.xlsx",
      "uploads\\ab12.xlsx",
  };
  // Streaming the path into the failure message names the refused entry that was accepted.
  for (const char* path : refused) EXPECT_EQ(uploadedFile(work.path(), path), "") << path;
  EXPECT_EQ(uploadedFile(work.path(), elsewhere.path() + "/secret.csv"), "");
}

TEST(UploadedFile, AnUploadsFolderThatIsALinkIsRefused) {
  TestDir work, elsewhere;
  writeBytes(elsewhere.path() + "/a.csv", "x");
  // Here the uploads folder itself is a link, so a path checked only below that folder would still
  // reach the other directory.
  fs::create_symlink(elsewhere.path(), work.path() + "/uploads");
  EXPECT_EQ(uploadedFile(work.path(), "uploads/a.csv"), "");
}

}  // namespace
}  // namespace qw::test
