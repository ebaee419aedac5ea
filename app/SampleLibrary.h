#pragma once

#include <string>
#include <vector>

#include "app/PageResources.h"
#include "store/SQLTools.h"

namespace qw {

// The quota tables of the sample library (the files of sample/), compiled
// into the program.
const std::vector<PageResource>& sampleFiles();

// The sample budget as the register and the item pages name it.
constexpr const char* kSampleYear = "2026";
constexpr const char* kSampleCategory = "预算";
constexpr const char* kSampleBudget = "样板间装修预算";
constexpr const char* kSampleClass = "装饰工程";

enum class SampleStatus {
  Loaded,
  NotEmpty,  // the databases hold a library or budgets already; nothing was changed
  Failed,    // a step was refused; failedStep and message say which and why
};

struct SampleOutcome {
  SampleStatus status = SampleStatus::Failed;
  std::string failedStep;
  std::string message;  // the program's own message for the refused step
  bool databasesChanged = false;  // the steps before the refused one stay
};

// True when neither database holds definitions, quota tables, tree items,
// registered budgets or items.
bool holdsNoLibrary(SQLTools& quota, SQLTools& budget);

// Loads the sample library into empty databases the way an estimator would
// build it: trees and register through their maintenance beans, quota tables
// through the workbook import of the customisation, definitions through the
// customisation, items through the quick entry (rate fees follow each of
// them). workingDirectory is where uploads are kept.
SampleOutcome loadSample(SQLTools& quota, SQLTools& budget, const std::string& workingDirectory);

// One line for the command line.
std::string sampleOutcomeText(const SampleOutcome& outcome);

}  // namespace qw
