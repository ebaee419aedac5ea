#pragma once

#include <memory>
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

  // Closes the connection (a restore replaces the file) and opens it again.
  void close();
  bool reopen();

  Log& log() { return log_; }

 private:
  TextList columnValues(const std::string& sql, bool distinct);
  bool writeAll(const TextList& statements, const std::vector<XmlWrite>& xmlWrites, bool logFailure);
  TextMap dictionary(const std::string& table, const std::string& valueColumn);

  std::string workingDirectory_;
  std::string fileName_;
  std::string path_;
  std::string openError_;
  std::unique_ptr<fb::Connection> connection_;
  Log log_;
};

}  // namespace qw
