#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Application.h"

namespace qw::test {

// Runs the program's command line in this process and puts back what a run
// changes (current directory, signal mask, standard input). errors receives
// what it wrote to standard error.
inline int runCommandLine(std::vector<std::string> arguments, const std::string& input, std::string& errors) {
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
  errors = testing::internal::GetCapturedStderr();
  std::cin.rdbuf(standardInput);
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  std::filesystem::current_path(directory);
  return status;
}

}  // namespace qw::test
