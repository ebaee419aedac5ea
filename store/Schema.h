#pragma once

#include <string>

namespace qw {

// The two database files of the working directory, created with their whole
// schema and shipped rows when missing; an existing file is left as it is.
enum class DatabaseKind { Quota, Budget };

constexpr const char* kQuotaFile = "DE.FDB";
constexpr const char* kBudgetFile = "YS.FDB";

class SQLTools;

// Creates workingDirectory/fileName when it does not exist. The file gets its
// name only once it is complete; a creation that fails part-way leaves
// nothing behind. False with the reason in error.
bool ensureDatabase(const std::string& workingDirectory, const std::string& fileName, DatabaseKind kind,
                    std::string& error);

// True when an open database holds the tables (and, for the budget database,
// the tree rows) that every Quillwork database of its kind is created with:
// false for a file whose creation stopped part-way.
bool isCompleteDatabase(SQLTools& db, DatabaseKind kind);

}  // namespace qw
