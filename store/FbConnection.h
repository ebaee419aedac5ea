#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "store/Types.h"

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class ThrowStatusWrapper;
}  // namespace Firebird

namespace qw::fb {

// Raised by this layer only; the database object catches it and turns it into
// the result its operation promises.
class DbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a column reads as text: scaled numbers "%f", INTEGER "%d", the rest as
// stored. A NULL reads as the zero or empty text of its column kind.
struct Column {
  std::string name;
  int type = 0;
  int scale = 0;

  std::string nullText() const;
};

class Transaction;

// Statements that change data run read-write with snapshot isolation; pure
// reads run read-only and read-committed, which the engine starts and ends
// without writing to the file.
enum class Access { ReadWrite, ReadOnly };

// One attachment to a database file through the embedded engine, user SYSDBA,
// connection character set UTF8.
class Connection {
 public:
  // Opens an existing file; throws DbError with the engine's reason.
  explicit Connection(const std::string& path);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Creates a new database file with UTF8 as its default character set.
  static void create(const std::string& path);

  std::unique_ptr<Transaction> begin(Access access = Access::ReadWrite);
  Firebird::IAttachment* attachment() { return attachment_; }

  // Queries keep their prepared statements between calls; a statement that
  // changes the schema drops them first, so a prepared query never holds a
  // table that a later statement drops or alters.
  Firebird::IStatement* preparedQuery(Firebird::ThrowStatusWrapper* status, Firebird::ITransaction* transaction,
                                      const std::string& sql);
  void forgetQueries();

 private:
  Firebird::IAttachment* attachment_ = nullptr;
  std::unordered_map<std::string, Firebird::IStatement*> queries_;
};

// A read-write, concurrency, wait transaction; rolled back unless committed.
class Transaction {
 public:
  Transaction(Connection& connection, Firebird::ITransaction* transaction);
  ~Transaction();

  void execute(const std::string& sql);
  // Runs a query; onHeader gets the columns, onRow each row as value texts
  // until it answers false.
  void query(const std::string& sql, const std::function<void(const std::vector<Column>&)>& onHeader,
             const std::function<bool(TextList&&)>& onRow);
  // Runs a statement with one parameter, bound as a text BLOB; answers how
  // many rows it changed.
  std::uint64_t executeWithBlob(const std::string& sql, const std::string& text);
  void commit();
  void rollback();

 private:
  std::string readBlob(const void* blobId);

  Connection& connection_;
  Firebird::ITransaction* transaction_ = nullptr;
};

}  // namespace qw::fb
