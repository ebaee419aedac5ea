#include "app/Application.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "store/Schema.h"

namespace qw {

namespace {

bool initDatabases(const std::string& directory) {
  for (auto [file, kind] : {std::pair{kQuotaFile, DatabaseKind::Quota}, std::pair{kBudgetFile, DatabaseKind::Budget}}) {
    std::string error;
    if (!ensureDatabase(directory, file, kind, error)) {
      std::cerr << "quillwork: cannot create " << directory << "/" << file << ": " << error << std::endl;
      return false;
    }
  }
  return true;
}

}  // namespace

int runApplication(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  std::string directory = std::filesystem::current_path().string();
  if (command == "init") return initDatabases(directory) ? 0 : 1;
  std::cerr << "usage: quillwork [init]" << std::endl;
  return 2;
}

}  // namespace qw
