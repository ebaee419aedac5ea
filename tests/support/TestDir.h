#pragma once

#include <string>

namespace qw::test {

// A fresh working directory of its own for one test, removed afterwards.
class TestDir {
 public:
  TestDir();
  ~TestDir();
  TestDir(const TestDir&) = delete;
  TestDir& operator=(const TestDir&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace qw::test
