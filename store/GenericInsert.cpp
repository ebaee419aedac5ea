#include "store/GenericInsert.h"

#include "store/TextTools.h"

namespace qw {

namespace {

std::string joined(const TextList& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + items[i];
  return text;
}

}  // namespace

std::string buildInsert(SQLTools& db, const std::string& table, const FieldMap& values) {
  if (!isIdentifier(table)) return "";
  return buildInsert(db.getFieldTypes(table), table, values);
}

std::string buildInsert(const TextMap& fieldTypes, const std::string& table, const FieldMap& values) {
  if (!isIdentifier(table)) return "";
  TextList columns, literals;
  for (const auto& [column, kind] : fieldTypes) {
    auto found = values.find(column);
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
  return "insert into " + table + " (" + joined(columns) + ") values (" + joined(literals) + ")";
}

}  // namespace qw
