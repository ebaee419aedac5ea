#pragma once

#include <string>

#include "store/Types.h"

namespace qw {

// The step log: numbered entries appended to the debug file of the working
// directory. The file is emptied by the first entry of a run.
class Log {
 public:
  explicit Log(std::string workingDirectory);
  virtual ~Log() = default;

  void info(const std::string& message);
  void output(const std::string& message, const std::string& text);
  void outputList(const std::string& message, const TextList& items);
  void outputMap(const std::string& message, const TextMap& entries);

  static const char* fileName();

 private:
  void append(const std::string& entry);
  std::string header();

  int step_ = 0;
  std::string path_;
};

}  // namespace qw
