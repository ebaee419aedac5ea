#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "store/Types.h"

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class ThrowStatusWrapper;
class IMessageMetadata;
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
class PreparedStatement;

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
  // One transaction over this attachment and another, committed in two
  // phases: the changes of both databases are kept together or not at all.
  // Statements run on either attachment through Transaction::executeOn.
  std::unique_ptr<Transaction> beginWith(Connection& other);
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

  // Runs one statement; the number of rows it inserted, updated or deleted.
  std::uint64_t execute(const std::string& sql);
  // Runs a statement on another attachment of a transaction from beginWith.
  std::uint64_t executeOn(Connection& connection, const std::string& sql);
  // Runs a query; onHeader gets the columns, onRow each row as value texts
  // until it answers false.
  void query(const std::string& sql, const std::function<void(const std::vector<Column>&)>& onHeader,
             const std::function<bool(TextList&&)>& onRow);
  // Runs a statement with one parameter, bound as a text BLOB; answers how
  // many rows it changed.
  std::uint64_t executeWithBlob(const std::string& sql, const std::string& text);
  // Prepares a statement once, to be run for many rows of parameters.
  std::unique_ptr<PreparedStatement> prepare(const std::string& sql);
  void commit();
  void rollback();

 private:
  std::string readBlob(const void* blobId);

  Connection& connection_;
  Firebird::ITransaction* transaction_ = nullptr;
};

// A statement with parameters, prepared once and run for many rows of
// values. Every parameter is bound as UTF8 text, which the engine converts to
// the type of its column, so values never become part of the statement; an
// absent value binds NULL. Lives no longer than its transaction.
class PreparedStatement {
 public:
  PreparedStatement(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, const std::string& sql);
  ~PreparedStatement();
  PreparedStatement(const PreparedStatement&) = delete;
  PreparedStatement& operator=(const PreparedStatement&) = delete;

  std::size_t parameterCount() const { return slots_.size(); }
  // Throws DbError when the values do not fit or the engine refuses them.
  void execute(const std::vector<std::optional<std::string>>& values);

 private:
  struct Slot {
    unsigned offset = 0;
    unsigned nullOffset = 0;
    unsigned length = 0;
  };

  Firebird::ITransaction* transaction_ = nullptr;
  Firebird::IStatement* statement_ = nullptr;
  Firebird::IMessageMetadata* input_ = nullptr;
  std::vector<Slot> slots_;
  std::vector<unsigned char> message_;
};

// The engine's service manager in embedded mode (no server process): online
// backup and restore in the engine's own backup format. Both wait until the
// service has finished and throw DbError with the engine's reason when it
// fails; attachments to the database may stay open during a backup.

// Backs up databasePath into backupPath (overwritten), verbose and without
// garbage collection; the verbose output is read and dropped.
void backupDatabase(const std::string& databasePath, const std::string& backupPath);

// Restores backupPath into databasePath, which must not exist yet, with the
// backup's own page size.
void restoreDatabase(const std::string& backupPath, const std::string& databasePath);

}  // namespace qw::fb
