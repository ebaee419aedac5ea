#pragma once

#include <string>

#include "store/SQLTools.h"
#include "store/Types.h"

namespace qw {

// The insert statement of a form into a budget table: every column that the
// data dictionary lists for the table and that has a non-empty value in
// values (keyed by upper-case column name), in ascending order of the
// upper-case names; "char" values quoted, "num" values bare, other kinds left
// out. Empty text when the table name is not a plain identifier.
std::string buildInsert(SQLTools& db, const std::string& table, const FieldMap& values);
// The same with the table's column kinds read once by the caller
// (getFieldTypes), for callers that build many rows of one table.
std::string buildInsert(const TextMap& fieldTypes, const std::string& table, const FieldMap& values);

}  // namespace qw
