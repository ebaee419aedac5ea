#pragma once

#include <string>

#include "store/Types.h"

namespace qw {

// The two database files of the working directory, created with their whole
// schema and shipped rows when missing; an existing file is left as it is.
enum class DatabaseKind { Quota, Budget };

constexpr const char* kQuotaFile = "DE.FDB";
constexpr const char* kBudgetFile = "YS.FDB";

class SQLTools;

// The sums of the fee rows per budget, code and the values rate fees select
// on, kept by the database itself on every change of a fee row.
constexpr const char* kFeeSums = "b_ys_fysum";
constexpr const char* kFeeSumsTrigger = "b_ys_fyb_sums";

// The upper-case names of the tables this program keeps in a database of
// the kind (a file that lacks one of them is not a database of that kind).
TextList schemaTables(DatabaseKind kind);

// Creates workingDirectory/fileName when it does not exist. The file gets its
// name only once it is complete; a creation that fails part-way leaves
// nothing behind. False with the reason in error.
bool ensureDatabase(const std::string& workingDirectory, const std::string& fileName, DatabaseKind kind,
                    std::string& error);

// True when an open database holds the tables (and, for the budget database,
// the tree rows) that every Quillwork database of its kind is created with:
// false for a file whose creation stopped part-way.
bool isCompleteDatabase(SQLTools& db, DatabaseKind kind);

// Gives a budget database made before the fee sums existed its fee sums,
// filled from its fee rows, and the trigger that keeps them. True when they
// are there.
bool ensureFeeSums(SQLTools& budget);

}  // namespace qw
