/*
 * Builds an INSERT statement as text for one table from the column kinds and the values of a form.
 * Each column is added only when it has a value and a known kind.
 */
#include "store/GenericInsert.h"

#include "store/TextTools.h"

namespace qw {

std::string buildInsert(SQLTools& db, const std::string& table, const FieldMap& values) {
  if (!isIdentifier(table)) return "";
  return buildInsert(db.getFieldTypes(table), table, values);
}

std::string buildInsert(const TextMap& fieldTypes, const std::string& table, const FieldMap& values) {
  if (!isIdentifier(table)) return "";
  TextList columns, literals;
  for (const auto& [column, kind] : fieldTypes) {
    auto found = values.find(column);
    // Columns with no value, empty text or a name that is not an identifier are skipped.
    if (found == values.end() || found->second.empty() || !isIdentifier(column)) continue;
    if (kind == "char") {
      literals.push_back("'" + sqlEscape(found->second) + "'");
    } else if (kind == "num") {
      literals.push_back(sqlNumber(found->second));
    } else {
      continue;
    }
    columns.push_back(column);
  }
  // If no column qualifies, the result still reads insert into T () values ().
  return "insert into " + table + " (" + join(columns, ",") + ") values (" + join(literals, ",") + ")";
}

}  // namespace qw
