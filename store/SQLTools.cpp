/*
 * Opens one database file and runs every operation in a transaction of its own, turning failures
 * into false, empty values or whatever rows were read, instead of exceptions. Writes go through
 * inTransaction. Batches go through writeAll, which runs the statements and then the scrambled XML
 * documents in the same transaction. Reads stream rows through query callbacks into values, lists
 * or maps. Backup and restore work on side files named after the target, so the live file is
 * replaced only after the new one has been checked and opened.
 */
#include "store/SQLTools.h"

#include <cstdint>
#include <filesystem>
#include <unordered_set>

#include "store/FbConnection.h"
#include "store/TextTools.h"

namespace qw {

SQLTools::SQLTools(std::string workingDirectory, std::string fileName)
    : workingDirectory_(std::move(workingDirectory)),
      fileName_(std::move(fileName)),
      path_(workingDirectory_ + "/" + fileName_),
      log_(workingDirectory_) {
  // A failed open is recorded in openError_ rather than thrown, which leaves connection_ null.
  reopen();
}

SQLTools::~SQLTools() = default;

bool SQLTools::isOpen() const { return connection_ != nullptr; }

void SQLTools::close() { connection_.reset(); }

bool SQLTools::reopen() {
  // Resetting first means a failed open leaves connection_ null, so isOpen() reports the failure.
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
  // A null connection, after a failed open or close(), makes every operation fail without touching
  // the database.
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
  // Table names are pasted into the SQL, so each one is checked before anything runs; one bad name
  // stores nothing at all.
  for (const XmlWrite& write : xmlWrites)
    if (!isIdentifier(write.table)) return false;
  return inTransaction(connection_.get(), [&](fb::Transaction& transaction) {
    try {
      for (const auto& sql : statements) transaction.execute(sql);
      for (const XmlWrite& write : xmlWrites) {
        // The name is escaped inside a quoted literal. The XML goes in as a blob parameter,
        // scrambled with kXmlKey, which getXml reverses.
        std::uint64_t changed = transaction.executeWithBlob(
            "update " + write.table + " set xml_str=? where filename='" + sqlEscape(write.name) + "'",
            scrambleText(write.xml, kXmlKey));
        // Zero changed rows means no row has that name. Throwing here also undoes the statements
        // run before it.
        if (changed == 0) throw fb::DbError("no row " + write.name + " in " + write.table);
      }
      transaction.commit();
    } catch (const fb::DbError& error) {
      // setXml passes false, so a single document write is not logged. The rethrow lets
      // inTransaction turn the error into false.
      if (logFailure) log_.output("数据库批量操作错误", error.what());
      throw;
    }
  });
}

bool SQLTools::executeCounted(const std::vector<CountedStatement>& statements) {
  return inTransaction(connection_.get(), [&](fb::Transaction& transaction) {
    for (const CountedStatement& statement : statements) {
      std::uint64_t changed = transaction.execute(statement.sql);
      // A negative expectedRows accepts any count. With expectedRows 1 and 0 rows changed, the
      // whole list fails.
      if (statement.expectedRows >= 0 && changed != static_cast<std::uint64_t>(statement.expectedRows))
        throw fb::DbError("the statement changed another number of rows than expected");
    }
    transaction.commit();
  });
}

bool SQLTools::executeRows(const TextList& before, const std::string& sql,
                           const std::function<bool(const RowRunner&)>& produce, const TextList& after) {
  return inTransaction(connection_.get(), [&](fb::Transaction& transaction) {
    // The row callback returns a bool instead of throwing, so refusal carries the database error
    // out to this level.
    std::string refusal;
    try {
      for (const auto& statement : before) transaction.execute(statement);
      auto prepared = transaction.prepare(sql);
      bool whole = produce([&](const ParameterRow& values) {
        try {
          prepared->execute(values);
          return true;
        } catch (const fb::DbError& error) {
          refusal = error.what();
          return false;
        }
      });
      // This is checked before whole, so an error that made produce stop is still thrown as a
      // database error and logged.
      if (!refusal.empty()) throw fb::DbError(refusal);
      // produce giving up without a database error is not a DbError, so it is not logged, but
      // inTransaction still returns false.
      if (!whole) throw std::runtime_error("the rows were given up");
      // The prepared statement is released before the after statements run and the transaction
      // commits.
      prepared.reset();
      for (const auto& statement : after) transaction.execute(statement);
      transaction.commit();
    } catch (const fb::DbError& error) {
      log_.output("数据库批量操作错误", error.what());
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
          // When no row arrives, the first column's null text is the result.
          if (!columns.empty()) value = columns.front().nullText();
        },
        [&](TextList&& row) {
          if (!row.empty()) value = std::move(row.front());
          // Returning false stops reading after the first row.
          return false;
        });
    transaction.commit();
  }, fb::Access::ReadOnly);
  // A failed query returns an empty string, which callers cannot tell apart from an empty value.
  return done ? value : std::string();
}

ResultTable SQLTools::query(const std::string& sql, const std::string& headerNames) {
  ResultTable table;
  inTransaction(connection_.get(), [&](fb::Transaction& transaction) {
    transaction.query(
        sql,
        [&](const std::vector<fb::Column>& columns) {
          TextList header;
          // The header is either the database column names or the caller's comma list in upper
          // case. The list is not checked against the column count.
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
  // The list always starts with one empty entry, and empty first values are skipped. Rows A, "",
  // A, B give "", A, B with distinct and "", A, A, B without.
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
  // table[1] is the first data row. A result with only a header gives one empty string per column,
  // and a failure before the header gives an empty list.
  if (table.size() > 1) return table[1];
  return TextList(table[0].size());
}

std::string SQLTools::getFirstRowText(const std::string& sql) {
  ResultTable table = query(sql);
  if (table.empty()) return "";
  // With no data row, each column shows "*", so three columns give "*|*|*".
  TextList values = table.size() > 1 ? table[1] : TextList(table[0].size(), "*");
  return join(values, "|");
}

TextMap SQLTools::getMap(const std::string& sql) {
  TextMap map;
  ResultTable table = query(sql);
  // Rows with fewer than two columns are skipped, and for a repeated key the later row wins.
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
  // Only a table named B_DATA_DIC, not a view, counts as "1" here; any other answer, failure
  // included, falls back to b_data_dic2.
  std::string dictionaryTable = exists == "1" ? "b_data_dic" : "b_data_dic2";
  // The table name is escaped, but valueColumn is pasted into the SQL as it stands. The explicit
  // header fixes the column names the map is read from.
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
  // A table name that is not an identifier reads like a missing row.
  if (!isIdentifier(table)) return "";
  return unscrambleText(getValue("select xml_str from " + table + " where filename='" + sqlEscape(name) + "'"),
                        kXmlKey);
}

bool SQLTools::setXml(const std::string& table, const std::string& name, const std::string& xml) {
  return writeAll({}, {{table, name, xml}}, false);
}

bool SQLTools::executeBatches(SQLTools& first, const TextList& firstStatements, SQLTools& second,
                              const TextList& secondStatements) {
  // Both connections must be open.
  if (!first.connection_ || !second.connection_) return false;
  try {
    // One transaction spans both databases, so both lists of statements commit together or not at
    // all.
    auto transaction = first.connection_->beginWith(*second.connection_);
    try {
      for (const auto& sql : firstStatements) transaction->execute(sql);
      for (const auto& sql : secondStatements) transaction->executeOn(*second.connection_, sql);
      transaction->commit();
    } catch (const fb::DbError& error) {
      first.log_.output("数据库批量操作错误", error.what());
      throw;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

namespace fs = std::filesystem;

// Throws unless the database at path holds every one of the tables.
void checkTables(const std::string& path, const TextList& tables) {
  if (tables.empty()) return;
  std::string names;
  // Builds a quoted list such as 'A','B' for the in clause.
  for (const std::string& table : tables) names += (names.empty() ? "" : ",") + sqlQuote(table);
  fb::Connection connection(path);
  auto transaction = connection.begin(fb::Access::ReadOnly);
  std::string found;
  transaction->query(
      "select count(*) from rdb$relations where rdb$relation_name in (" + names + ")",
      [](const std::vector<fb::Column>&) {},
      [&](TextList&& row) {
        found = row.empty() ? "" : row.front();
        return false;
      });
  transaction->commit();
  // The count must equal the number of names asked for. Needing two tables and finding one throws,
  // and the restored file is then removed.
  if (found != std::to_string(tables.size())) throw fb::DbError("the restored database lacks tables of this program");
}

void removeQuietly(const std::string& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

bool SQLTools::backupDatabase(const std::string& backupPath) {
  // The backup is written to a .part file and renamed only on success, so an earlier backup at
  // backupPath survives a failed backup.
  std::string part = backupPath + ".part";
  removeQuietly(part);
  try {
    fb::backupDatabase(path_, part);
    std::error_code error;
    fs::rename(part, backupPath, error);
    if (error) throw fb::DbError("the backup cannot replace " + backupPath + ": " + error.message());
    return true;
  } catch (const fb::DbError& error) {
    removeQuietly(part);
    log_.output("数据库备份错误", error.what());
    return false;
  }
}

bool SQLTools::restoreDatabase(const std::string& backupPath, const TextList& requiredTables) {
  // The restore goes into a side file, and the live database stays untouched until the tables
  // check passes.
  std::string restored = path_ + ".restoring";
  removeQuietly(restored);
  try {
    fb::restoreDatabase(backupPath, restored);
    checkTables(restored, requiredTables);
  } catch (const fb::DbError& error) {
    removeQuietly(restored);
    log_.output("数据库恢复错误", error.what());
    return false;
  }
  return swapIn(restored);
}

// The live file stays reachable under a second name until the restored
// file has been opened in its place; a failure anywhere puts it back.
bool SQLTools::swapIn(const std::string& restoredPath) {
  std::string previous = path_ + ".previous";
  removeQuietly(previous);
  // The connection is closed before its file is linked and replaced.
  connection_.reset();
  std::error_code error;
  // The hard link keeps the live file reachable as .previous while the rename puts the restored
  // file at path_.
  fs::create_hard_link(path_, previous, error);
  if (!error) fs::rename(restoredPath, path_, error);
  // If linking or renaming fails, the restored file is dropped and the original file is opened
  // again.
  if (error) {
    removeQuietly(restoredPath);
    removeQuietly(previous);
    reopen();
    log_.output("数据库恢复错误", "the restored file cannot replace " + path_ + ": " + error.message());
    return false;
  }
  if (!reopen()) {
    // The reason is saved because reopening the previous file overwrites openError_.
    std::string reason = openError_;
    fs::rename(previous, path_, error);
    reopen();
    log_.output("数据库恢复错误", reason);
    return false;
  }
  // The new file opened, so the old copy is no longer needed.
  removeQuietly(previous);
  return true;
}

}  // namespace qw
