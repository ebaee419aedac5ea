#pragma once

#include <string>
#include <vector>

#include "quota/XMLTools.h"
#include "store/SQLTools.h"
#include "store/TextTools.h"

// Quota tables, item trees and definitions for tests and benchmarks, made
// the way the workbook import and the customisation pages make them.
namespace qw::test {

struct QuotaColumn {
  std::string title;
  std::string kind;  // "char" or "num"
};

// The import names a column "F" + the MD5 characters of its title, written
// with lower-case digits (the engine folds the name to upper case).
inline std::string importColumn(const std::string& title) {
  std::string name = md5Key(title);
  for (char& c : name)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  return "F" + name;
}

// Dictionary rows, the table (the last column a long nullable text) and its
// primary key over all columns but the last four, then the rows in batches.
inline bool createQuotaTable(SQLTools& quota, const std::string& table, const std::vector<QuotaColumn>& columns,
                             const std::vector<TextList>& rows) {
  TextList definition;
  std::string create = "create table " + table + " \n(\n";
  std::string key;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    std::string name = importColumn(columns[i].title);
    definition.push_back("insert into B_DATA_DIC2 values('" + table + "','" + name + "','" +
                         sqlEscape(columns[i].title) + "','" + columns[i].kind + "')");
    bool last = i + 1 == columns.size();
    create += name + (last ? " VARCHAR(1000)\n)\n"
                           : (columns[i].kind == "num" ? " NUMERIC(16,6) not null,\n" : " VARCHAR(100) not null,\n"));
    if (i + 4 < columns.size()) key += (key.empty() ? "" : ",") + name;
  }
  definition.push_back(create);
  definition.push_back("alter table " + table + " \n add constraint pk_" + table + " primary key (" + key + ")\n");
  if (!quota.executeBatch(definition)) return false;

  TextList inserts;
  auto flush = [&] {
    bool done = quota.executeBatch(inserts);
    inserts.clear();
    return done;
  };
  for (const TextList& row : rows) {
    std::string names, values;
    for (std::size_t i = 0; i < columns.size() && i < row.size(); ++i) {
      names += (i ? "," : "") + importColumn(columns[i].title);
      values += (i ? "," : "") + (columns[i].kind == "num" ? row[i] : "'" + sqlEscape(row[i]) + "'");
    }
    inserts.push_back("insert into " + table + " (" + names + ") values (" + values + ")");
    if (inserts.size() == 5000 && !flush()) return false;
  }
  return flush();
}

// An item tree document ("gc" or "zt") built item by item.
class TreeBuilder {
 public:
  TreeBuilder() { xml_.loadXml("<tree></tree>"); }

  // Adds an item under the item with parentCode ("" for the top level) and
  // returns its code.
  std::string add(const std::string& parentCode, const std::string& text) {
    XmlNode parent = parentCode.empty() ? xml_.root() : xml_.findItem(parentCode);
    int level = parentCode.empty() ? 1 : parentCode[2] - '0' + 1;
    std::string name = std::to_string(level) + "." + text;
    std::string path = (parentCode.empty() ? "" : xml_.treePath(parentCode)) + name + "|";
    std::string code = "DM" + std::to_string(level) + md5Key(path);
    XmlNode item = XMLTools::appendNode(parent, "node");
    XMLTools::setAttr(item, "name", name);
    XMLTools::setAttr(item, "dm", code);
    return code;
  }
  std::string path(const std::string& code) const { return xml_.treePath(code); }
  bool save(SQLTools& budget, const std::string& tree) const { return budget.setXml("b_xml2", tree, xml_.serialise()); }

 private:
  XMLTools xml_;
};

// The definition code of an item: prefix + the item code from its fourth character.
inline std::string definitionCode(const std::string& prefix, const std::string& itemCode) {
  return prefix + itemCode.substr(3);
}

}  // namespace qw::test
