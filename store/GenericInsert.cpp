#include "store/GenericInsert.h"

#include <algorithm>

#include "store/TextTools.h"

namespace qw {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An optional minus, digits with at most one decimal point, at least one digit.
bool isPlainDecimal(const std::string& text) {
  std::size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
  bool digits = false, point = false;
  for (; at < text.size(); ++at) {
    if (isDigit(text[at])) {
      digits = true;
    } else if (text[at] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

std::string joined(const TextList& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + items[i];
  return text;
}

}  // namespace

std::string sqlNumber(const std::string& value) {
  std::string body = trim(value);
  body.erase(std::remove(body.begin(), body.end(), ','), body.end());
  if (isPlainDecimal(body)) return body;
  return "'" + sqlEscape(value) + "'";
}

std::string buildInsert(SQLTools& db, const std::string& table, const FieldMap& values) {
  if (!isIdentifier(table)) return "";
  TextList columns, literals;
  for (const auto& [column, kind] : db.getFieldTypes(table)) {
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
