// The figures of the local probes, on this machine, in one run:
// - walks over a stored tree nested 20,000 levels deep (the option list of
//   every item, the search for the deepest code, the readability check);
// - the time a refused login takes for a known name with a wrong password
//   and for an unknown name, median of N tries each, and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "quota/XMLTools.h"
#include "registers/Login.h"
#include "registers/XmlTree.h"
#include "store/SQLTools.h"
#include "store/Schema.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsOf(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

template <typename Work>
double timed(Work work) {
  auto started = Clock::now();
  work();
  return millisecondsOf(Clock::now() - started);
}

std::string nested(int levels) {
  std::string text = "<tree>";
  for (int level = 1; level <= levels; ++level)
    text += "<node name=\"" + std::to_string(level % 10) + ".n\" dm=\"DMX" + std::to_string(level) + "\">";
  for (int level = 1; level <= levels; ++level) text += "</node>";
  return text + "</tree>";
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int tries = argc > 1 ? std::atoi(argv[1]) : 21;
  const int depth = 20000;
  std::string text = nested(depth);
  qw::XMLTools xml;
  double load = timed([&] { xml.loadTree(text); });
  std::size_t options = 0;
  double all = timed([&] { options = xml.optionsAll().size(); });
  bool found = false;
  double find = timed([&] { found = static_cast<bool>(xml.findItem("DMX" + std::to_string(depth))); });
  bool readable = true;
  double check = timed([&] { readable = qw::isTreeDocument(text); });
  std::printf("tree of depth %d: load %.1f ms, all options %.1f ms (%zu bytes), find deepest %.1f ms (%s), "
              "readability check %.1f ms (%s)\n",
              depth, load, all, options, find, found ? "found" : "missing", check, readable ? "readable" : "refused");

  std::string pattern = (std::filesystem::temp_directory_path() / "quillwork-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  std::string error;
  if (!qw::ensureDatabase(pattern, qw::kBudgetFile, qw::DatabaseKind::Budget, error)) {
    std::fprintf(stderr, "cannot create the database: %s\n", error.c_str());
    return 1;
  }
  {
    qw::SQLTools budget(pattern, qw::kBudgetFile);
    qw::Login login(budget);
    std::string message;
    login.insert({{"newUserName", "admin"}, {"newPassword", "secret"}, {"Password", "secret"}}, message);
    login.loginCheck("nobody|x");
    std::vector<double> known, unknown;
    for (int i = 0; i < tries; ++i) {
      known.push_back(timed([&] { login.loginCheck("admin|wrong"); }));
      unknown.push_back(timed([&] { login.loginCheck("nobody|wrong"); }));
    }
    std::printf("refused login, median of %d: known name %.2f ms, unknown name %.2f ms, ratio unknown/known %.2f\n",
                tries, median(known), median(unknown), median(unknown) / median(known));
  }
  std::filesystem::remove_all(pattern);
  return 0;
}
