/*
 * Creates a uniquely named directory under the system temporary directory and removes it, with its
 * contents, on destruction.
 */
#include "tests/support/TestDir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace qw::test {

TestDir::TestDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quillwork-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern becomes the created path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a test directory");
  path_ = pattern;
}

TestDir::~TestDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace qw::test
