#pragma once

#include <string>

#include "store/Types.h"

namespace qw {

// The two database files of the working directory, created with their whole
// schema and shipped rows when missing; an existing file is left as it is.
enum class DatabaseKind { Quota, Budget };

constexpr const char* kQuotaFile = "DE.FDB";
constexpr const char* kBudgetFile = "YS.FDB";

// Creates workingDirectory/fileName when it does not exist. A creation that
// fails part-way removes the half-made file. False with the reason in error.
// The upper-case names of the tables this program keeps in a database of
// the kind (a file that lacks one of them is not a database of that kind).
TextList schemaTables(DatabaseKind kind);

bool ensureDatabase(const std::string& workingDirectory, const std::string& fileName, DatabaseKind kind,
                    std::string& error);

}  // namespace qw
