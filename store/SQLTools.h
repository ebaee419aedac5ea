#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <string>

#include "store/Log.h"
#include "store/TextTools.h"
#include "store/Types.h"

namespace qw {

namespace fb {
class Connection;
}

// The database object: the one way into a database file. Every statement
// operation runs in its own transaction and commits at once; errors never
// leave the object, they become the results each operation promises.
class SQLTools {
 public:
  // Opens workingDirectory/fileName at once. When the file cannot be opened
  // the object stays usable, every operation fails, and openError() says why.
  SQLTools(std::string workingDirectory, std::string fileName);
  virtual ~SQLTools();
  SQLTools(const SQLTools&) = delete;
  SQLTools& operator=(const SQLTools&) = delete;

  bool isOpen() const;
  const std::string& openError() const { return openError_; }
  const std::string& path() const { return path_; }
  const std::string& workingDirectory() const { return workingDirectory_; }
  const std::string& fileName() const { return fileName_; }

  bool execute(const std::string& sql);
  bool executeBatch(const TextList& statements);
  // The stored XML text of one named row.
  struct XmlWrite {
    std::string table;
    std::string name;
    std::string xml;
  };
  // The statements and then the XML writes, all in one transaction: a change
  // that spans rows and their documents is stored whole or not at all. A
  // document for a row that does not exist fails the whole change.
  bool executeBatch(const TextList& statements, const std::vector<XmlWrite>& xmlWrites);
  // A statement and the number of rows it must change (any number when
  // negative).
  struct CountedStatement {
    std::string sql;
    long expectedRows = -1;
  };
  // The statements in one transaction, committed only when each counted
  // statement changed exactly its number of rows: an edit meant for one row
  // never changes two, nor reports success when it found none.
  bool executeCounted(const std::vector<CountedStatement>& statements);
  // One statement prepared once and run for many rows of values bound as
  // parameters: the statements before, then sql once for every row that
  // produce hands to its runner, then the statements after, all in one
  // transaction. The runner answers false when the engine refuses a row;
  // produce answers false to give up. Anything short of a whole run is
  // rolled back and the engine's reason logged as for a failed batch.
  using ParameterRow = std::vector<std::optional<std::string>>;
  using RowRunner = std::function<bool(const ParameterRow&)>;
  bool executeRows(const TextList& before, const std::string& sql,
                   const std::function<bool(const RowRunner&)>& produce, const TextList& after = {});
  std::string getValue(const std::string& sql);
  ResultTable query(const std::string& sql, const std::string& headerNames = "");
  TextList getColumnValues(const std::string& sql);
  TextList getColumnAll(const std::string& sql);
  TextList getFirstRow(const std::string& sql);
  std::string getFirstRowText(const std::string& sql);
  TextMap getMap(const std::string& sql);
  TextMap getUpperMap(const std::string& sql);
  TextMap getFieldTitles(const std::string& table);
  TextMap getFieldTypes(const std::string& table);
  std::string getXml(const std::string& table, const std::string& name);
  // False, with nothing stored, when no row has that name.
  bool setXml(const std::string& table, const std::string& name, const std::string& xml);

  // Two batches, one on each database, in one two-database transaction:
  // both are committed together or neither is. A failure is logged as for
  // a failed batch, on the first object's log.
  static bool executeBatches(SQLTools& first, const TextList& firstStatements, SQLTools& second,
                             const TextList& secondStatements);

  // Online backup of this database into backupPath while the connection
  // stays open. The backup is written beside backupPath first and renamed
  // onto it when whole, so a failed backup leaves an earlier file of that
  // name as it was. False, with the engine's reason logged, on any failure.
  bool backupDatabase(const std::string& backupPath);
  // Replaces this database by the content of a backup: restored into a new
  // file beside the live one, checked to hold every table of requiredTables
  // (upper-case names), and only then swapped in and reconnected. On any
  // failure the live database stays as it was and connected; false with the
  // reason logged. Later operations work on the restored content.
  bool restoreDatabase(const std::string& backupPath, const TextList& requiredTables);

  // Closes the connection (a restore replaces the file) and opens it again.
  void close();
  bool reopen();

  Log& log() { return log_; }

 private:
  TextList columnValues(const std::string& sql, bool distinct);
  bool writeAll(const TextList& statements, const std::vector<XmlWrite>& xmlWrites, bool logFailure);
  TextMap dictionary(const std::string& table, const std::string& valueColumn);
  bool swapIn(const std::string& restoredPath);

  std::string workingDirectory_;
  std::string fileName_;
  std::string path_;
  std::string openError_;
  std::unique_ptr<fb::Connection> connection_;
  Log log_;
};

}  // namespace qw
