#include "store/SQLTools.h"

#include <cstdint>
#include <unordered_set>

#include "store/FbConnection.h"

namespace qw {

SQLTools::SQLTools(std::string workingDirectory, std::string fileName)
    : workingDirectory_(std::move(workingDirectory)),
      fileName_(std::move(fileName)),
      path_(workingDirectory_ + "/" + fileName_),
      log_(workingDirectory_) {
  reopen();
}

SQLTools::~SQLTools() = default;

bool SQLTools::isOpen() const { return connection_ != nullptr; }

void SQLTools::close() { connection_.reset(); }

bool SQLTools::reopen() {
  connection_.reset();
  try {
    connection_ = std::make_unique<fb::Connection>(path_);
    openError_.clear();
    return true;
  } catch (const fb::DbError& error) {
    openError_ = error.what();
    return false;
  }
}

namespace {

// Runs work inside a new transaction of its own; the transaction is rolled
// back on every failure and committed by the work itself.
template <typename Work>
bool inTransaction(fb::Connection* connection, Work work, fb::Access access = fb::Access::ReadWrite) {
  if (!connection) return false;
  try {
    auto transaction = connection->begin(access);
    work(*transaction);
    return true;
  } catch (const fb::DbError&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool SQLTools::execute(const std::string& sql) {
  return inTransaction(connection_.get(), [&](fb::Transaction& transaction) {
    transaction.execute(sql);
    transaction.commit();
  });
}

bool SQLTools::executeBatch(const TextList& statements) { return writeAll(statements, {}, true); }

bool SQLTools::executeBatch(const TextList& statements, const std::vector<XmlWrite>& xmlWrites) {
  return writeAll(statements, xmlWrites, true);
}

bool SQLTools::writeAll(const TextList& statements, const std::vector<XmlWrite>& xmlWrites, bool logFailure) {
  for (const XmlWrite& write : xmlWrites)
    if (!isIdentifier(write.table)) return false;
  return inTransaction(connection_.get(), [&](fb::Transaction& transaction) {
    try {
      for (const auto& sql : statements) transaction.execute(sql);
      for (const XmlWrite& write : xmlWrites) {
        std::uint64_t changed = transaction.executeWithBlob(
            "update " + write.table + " set xml_str=? where filename='" + sqlEscape(write.name) + "'",
            scrambleText(write.xml, kXmlKey));
        if (changed == 0) throw fb::DbError("no row " + write.name + " in " + write.table);
      }
      transaction.commit();
    } catch (const fb::DbError& error) {
      if (logFailure) log_.output("数据库批量操作错误", error.what());
      throw;
    }
  });
}

std::string SQLTools::getValue(const std::string& sql) {
  std::string value;
  bool done = inTransaction(connection_.get(), [&](fb::Transaction& transaction) {
    transaction.query(
        sql,
        [&](const std::vector<fb::Column>& columns) {
          if (!columns.empty()) value = columns.front().nullText();
        },
        [&](TextList&& row) {
          if (!row.empty()) value = std::move(row.front());
          return false;
        });
    transaction.commit();
  }, fb::Access::ReadOnly);
  return done ? value : std::string();
}

ResultTable SQLTools::query(const std::string& sql, const std::string& headerNames) {
  ResultTable table;
  inTransaction(connection_.get(), [&](fb::Transaction& transaction) {
    transaction.query(
        sql,
        [&](const std::vector<fb::Column>& columns) {
          TextList header;
          if (trim(headerNames).empty()) {
            for (const auto& column : columns) header.push_back(column.name);
          } else {
            header = split(toUpper(trim(headerNames)), ',');
          }
          table.push_back(std::move(header));
        },
        [&](TextList&& row) {
          table.push_back(std::move(row));
          return true;
        });
    transaction.commit();
  }, fb::Access::ReadOnly);
  return table;
}

TextList SQLTools::columnValues(const std::string& sql, bool distinct) {
  TextList values{""};
  std::unordered_set<std::string> seen;
  inTransaction(connection_.get(), [&](fb::Transaction& transaction) {
    transaction.query(
        sql, [](const std::vector<fb::Column>&) {},
        [&](TextList&& row) {
          if (row.empty() || row.front().empty()) return true;
          if (distinct && !seen.insert(row.front()).second) return true;
          values.push_back(std::move(row.front()));
          return true;
        });
    transaction.commit();
  }, fb::Access::ReadOnly);
  return values;
}

TextList SQLTools::getColumnValues(const std::string& sql) { return columnValues(sql, true); }

TextList SQLTools::getColumnAll(const std::string& sql) { return columnValues(sql, false); }

TextList SQLTools::getFirstRow(const std::string& sql) {
  ResultTable table = query(sql);
  if (table.empty()) return {};
  if (table.size() > 1) return table[1];
  return TextList(table[0].size());
}

std::string SQLTools::getFirstRowText(const std::string& sql) {
  ResultTable table = query(sql);
  if (table.empty()) return "";
  TextList values = table.size() > 1 ? table[1] : TextList(table[0].size(), "*");
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) text += (i ? "|" : "") + values[i];
  return text;
}

TextMap SQLTools::getMap(const std::string& sql) {
  TextMap map;
  ResultTable table = query(sql);
  for (std::size_t r = 1; r < table.size(); ++r)
    if (table[r].size() >= 2) map[table[r][0]] = table[r][1];
  return map;
}

// Keys that differ only in case meet in one upper-case key, where the later
// row wins as in getMap.
TextMap SQLTools::getUpperMap(const std::string& sql) {
  TextMap map;
  ResultTable table = query(sql);
  for (std::size_t r = 1; r < table.size(); ++r)
    if (table[r].size() >= 2) map[toUpper(table[r][0])] = table[r][1];
  return map;
}

TextMap SQLTools::dictionary(const std::string& table, const std::string& valueColumn) {
  std::string exists = getValue(
      "SELECT COUNT(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE (RDB$RELATION_NAME='B_DATA_DIC') AND "
      "RDB$VIEW_SOURCE IS NULL");
  std::string dictionaryTable = exists == "1" ? "b_data_dic" : "b_data_dic2";
  ResultTable rows = query("select field_name," + valueColumn + " from " + dictionaryTable +
                               " where table_name='" + sqlEscape(table) + "'",
                           "field_name," + valueColumn);
  TextMap map;
  for (std::size_t r = 1; r < rows.size(); ++r)
    if (rows[r].size() >= 2) map[toUpper(rows[r][0])] = rows[r][1];
  return map;
}

TextMap SQLTools::getFieldTitles(const std::string& table) { return dictionary(table, "field_china"); }

TextMap SQLTools::getFieldTypes(const std::string& table) { return dictionary(table, "field_type"); }

std::string SQLTools::getXml(const std::string& table, const std::string& name) {
  if (!isIdentifier(table)) return "";
  return unscrambleText(getValue("select xml_str from " + table + " where filename='" + sqlEscape(name) + "'"),
                        kXmlKey);
}

bool SQLTools::setXml(const std::string& table, const std::string& name, const std::string& xml) {
  return writeAll({}, {{table, name, xml}}, false);
}

}  // namespace qw
