/*
 * Wraps the embedded Firebird client interfaces so the rest of the store works with plain text.
 * Connection attaches to a database file and caches prepared queries by their SQL text.
 * Transaction runs statements and queries inside one engine transaction and turns each fetched
 * value into text. PreparedStatement binds every parameter as UTF8 text. Every engine call runs
 * through guarded, which turns an engine error into a DbError carrying the engine's message, and
 * each interface obtained inside a call is freed or released on both the success and the failure
 * path. The free functions at the end run backup and restore through the service manager.
 */
#include "store/FbConnection.h"

#include <fcntl.h>
#include <firebird/Interface.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "store/Decimal.h"

using namespace Firebird;

namespace qw::fb {

namespace {

// The function-local static is initialised once on first use, so every helper below shares the
// same master interface.
IMaster* master() {
  static IMaster* instance = fb_get_master_interface();
  return instance;
}

// The engine writes the formatted message into a fixed 4096-byte buffer, which is then copied out
// as a std::string.
std::string statusText(IStatus* status) {
  char buffer[4096];
  master()->getUtilInterface()->formatStatus(buffer, sizeof buffer, status);
  return buffer;
}

// A throwing status wrapper that is disposed on every path.
class Status {
 public:
  // Each Status takes its own status interface from the master and disposes it in the destructor,
  // so it is cleaned up on every exit path.
  Status() : wrapper_(master()->getStatus()) {}
  ~Status() { wrapper_.dispose(); }
  // Overloading unary & lets guarded write &status and get the ThrowStatusWrapper* that engine
  // calls expect, rather than the address of this object.
  ThrowStatusWrapper* operator&() { return &wrapper_; }

 private:
  ThrowStatusWrapper wrapper_;
};

// Runs one engine call; an engine error becomes a DbError with its text.
template <typename Call>
auto guarded(Call call) -> decltype(call(std::declval<ThrowStatusWrapper*>())) {
  // status is declared outside the try, so it is still alive while the catch formats the engine
  // error into the DbError.
  Status status;
  try {
    return call(&status);
  } catch (const FbException& error) {
    throw DbError(statusText(error.getStatus()));
  }
}

// SQL dialect 3 is passed to every prepare and to database creation.
constexpr unsigned kDialect = 3;

// Builds the attach parameters shared by the constructor and create. The caller owns the returned
// builder and disposes it through Disposer.
IXpbBuilder* connectionParameters(ThrowStatusWrapper* status) {
  IXpbBuilder* dpb = master()->getUtilInterface()->getXpbBuilder(status, IXpbBuilder::DPB, nullptr, 0);
  dpb->insertString(status, isc_dpb_user_name, "SYSDBA");
  dpb->insertString(status, isc_dpb_password, "quillwork");
  dpb->insertString(status, isc_dpb_lc_ctype, "UTF8");
  dpb->insertString(status, isc_dpb_config, "Providers=Engine12");
  return dpb;
}

// Engine builders are interfaces that must be disposed rather than deleted, so unique_ptr gets
// this deleter.
struct Disposer {
  void operator()(IXpbBuilder* builder) const { builder->dispose(); }
};

// A NUMERIC or DECIMAL value is read exactly from its scaled integer and
// printed with six decimals, as every stored number is.
std::string scaledText(std::int64_t value, int scale) { return Decimal::fromScaled(value, -scale).toFixed(6); }

// Zero-pads to two digits. A value of 100 or more prints all its digits, and the 16-byte buffer
// holds any unsigned.
std::string twoDigits(unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02u", value);
  return buffer;
}

// The year is printed unpadded, while month and day always take two digits, separated by '-'.
std::string dateText(ISC_DATE date) {
  unsigned year = 0, month = 0, day = 0;
  master()->getUtilInterface()->decodeDate(date, &year, &month, &day);
  return std::to_string(year) + "-" + twoDigits(month) + "-" + twoDigits(day);
}

// Only whole seconds are printed. The fractions of a second that decodeTime returns are dropped.
std::string timeText(ISC_TIME time) {
  unsigned hours = 0, minutes = 0, seconds = 0, fractions = 0;
  master()->getUtilInterface()->decodeTime(time, &hours, &minutes, &seconds, &fractions);
  return twoDigits(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(seconds);
}

// Offsets and length come from the cursor's output metadata and locate this column's value and
// null indicator inside the fetched message buffer.
struct Field {
  Column column;
  unsigned offset = 0;
  unsigned nullOffset = 0;
  unsigned length = 0;
};

}  // namespace

// The type has its nullable bit already cleared. A scaled column gives 0.000000 and SQL_LONG gives
// 0. Every other type, including unscaled SQL_SHORT and SQL_INT64, gives empty text.
std::string Column::nullText() const {
  if (scale != 0) return "0.000000";
  if (type == SQL_LONG) return "0";
  return "";
}

// The lambda returns the new attachment. The provider is released on both paths, and the parameter
// builder is disposed even when attaching throws. A failed attach makes the constructor throw, so
// no destructor runs.
Connection::Connection(const std::string& path) {
  attachment_ = guarded([&](ThrowStatusWrapper* status) {
    std::unique_ptr<IXpbBuilder, Disposer> dpb(connectionParameters(status));
    IProvider* provider = master()->getDispatcher();
    try {
      IAttachment* attachment = provider->attachDatabase(status, path.c_str(), dpb->getBufferLength(status),
                                                         dpb->getBuffer(status));
      provider->release();
      return attachment;
    } catch (...) {
      provider->release();
      throw;
    }
  });
}

// Cached statements belong to this attachment and are freed before it detaches. If detach fails,
// the reference is only released, so the destructor never throws.
Connection::~Connection() {
  if (!attachment_) return;
  forgetQueries();
  try {
    guarded([&](ThrowStatusWrapper* status) { attachment_->detach(status); });
  } catch (const DbError&) {
    attachment_->release();
  }
}

// Creates the file with dialect 3 and a UTF8 default character set, then detaches at once. Later
// work opens it through the constructor.
void Connection::create(const std::string& path) {
  guarded([&](ThrowStatusWrapper* status) {
    std::unique_ptr<IXpbBuilder, Disposer> dpb(connectionParameters(status));
    dpb->insertInt(status, isc_dpb_sql_dialect, kDialect);
    dpb->insertString(status, isc_dpb_set_db_charset, "UTF8");
    IProvider* provider = master()->getDispatcher();
    try {
      IAttachment* attachment =
          provider->createDatabase(status, path.c_str(), dpb->getBufferLength(status), dpb->getBuffer(status));
      provider->release();
      attachment->detach(status);
    } catch (...) {
      provider->release();
      throw;
    }
  });
}

// Looks the statement up by its exact SQL text. On a miss with 64 entries already cached, the
// whole cache is freed rather than one entry. For example, the 65th distinct query frees the other
// 64 and becomes the only entry. The transaction is used only for preparing, and the statement
// outlives it.
IStatement* Connection::preparedQuery(ThrowStatusWrapper* status, ITransaction* transaction, const std::string& sql) {
  auto cached = queries_.find(sql);
  if (cached != queries_.end()) return cached->second;
  constexpr std::size_t kMostQueries = 64;
  if (queries_.size() >= kMostQueries) forgetQueries();
  IStatement* statement =
      attachment_->prepare(status, transaction, 0, sql.c_str(), kDialect, IStatement::PREPARE_PREFETCH_METADATA);
  queries_.emplace(sql, statement);
  return statement;
}

// Each statement is freed and, if freeing fails, only released. The map is cleared afterwards, so
// this never throws a DbError.
void Connection::forgetQueries() {
  for (auto& [sql, statement] : queries_) {
    try {
      guarded([&](ThrowStatusWrapper* status) { statement->free(status); });
    } catch (const DbError&) {
      statement->release();
    }
  }
  queries_.clear();
}

// Read-only transactions use this parameter block: read, read committed, record version, wait.
// Read-write passes an empty block, so the engine's defaults apply.
std::unique_ptr<Transaction> Connection::begin(Access access) {
  static const unsigned char readOnly[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                           isc_tpb_rec_version, isc_tpb_wait};
  ITransaction* transaction = guarded([&](ThrowStatusWrapper* status) {
    if (access == Access::ReadOnly) return attachment_->startTransaction(status, sizeof readOnly, readOnly);
    return attachment_->startTransaction(status, 0, nullptr);
  });
  // The Transaction keeps a reference to this Connection, so the Connection must outlive it.
  return std::make_unique<Transaction>(*this, transaction);
}

Transaction::Transaction(Connection& connection, ITransaction* transaction)
    : connection_(connection), transaction_(transaction) {}

// A transaction that was never committed or rolled back is rolled back here. Errors are swallowed
// so the destructor never throws.
Transaction::~Transaction() {
  if (!transaction_) return;
  try {
    rollback();
  } catch (const DbError&) {
  }
}

// Starts one distributed transaction over both attachments. The builder is disposed here only when
// a step fails. The returned Transaction is bound to this connection, and executeOn can reach the
// other one.
std::unique_ptr<Transaction> Connection::beginWith(Connection& other) {
  ITransaction* transaction = guarded([&](ThrowStatusWrapper* status) {
    IDtcStart* builder = master()->getDtc()->startBuilder(status);
    try {
      builder->addAttachment(status, attachment_);
      builder->addAttachment(status, other.attachment_);
      return builder->start(status);
    } catch (...) {
      builder->dispose();
      throw;
    }
  });
  return std::make_unique<Transaction>(*this, transaction);
}

// Runs on the connection this transaction was started from.
std::uint64_t Transaction::execute(const std::string& sql) { return executeOn(connection_, sql); }

// A select runs too: its cursor is opened and closed again, so a select in
// a statement list succeeds as any other statement does.
std::uint64_t Transaction::executeOn(Connection& connection, const std::string& sql) {
  // changed stays 0 for a select, because only the non-select branch reads the affected-record
  // count.
  std::uint64_t changed = 0;
  guarded([&](ThrowStatusWrapper* status) {
    // The statement is prepared afresh for each call, not taken from the query cache, and is freed
    // on success or released on failure.
    IStatement* statement = connection.attachment()->prepare(status, transaction_, 0, sql.c_str(), kDialect, 0);
    try {
      unsigned type = statement->getType(status);
      // Schema statements drop the query cache before they run, so no cached query keeps referring
      // to the old table definition.
      if (type == isc_info_sql_stmt_ddl) connection.forgetQueries();
      if (type == isc_info_sql_stmt_select) {
        IResultSet* cursor = statement->openCursor(status, transaction_, nullptr, nullptr, nullptr, 0);
        try {
          cursor->close(status);
        } catch (...) {
          cursor->release();
          throw;
        }
      } else {
        statement->execute(status, transaction_, nullptr, nullptr, nullptr, nullptr);
        changed = statement->getAffectedRecords(status);
      }
      statement->free(status);
    } catch (...) {
      statement->release();
      throw;
    }
  });
  return changed;
}

void Transaction::query(const std::string& sql, const std::function<void(const std::vector<Column>&)>& onHeader,
                        const std::function<bool(TextList&&)>& onRow) {
  // Runs a cached prepared statement: it reads the column layout once, reports it through
  // onHeader, then fetches rows into one reused buffer and converts each value to text before
  // handing the row to onRow.
  guarded([&](ThrowStatusWrapper* status) {
    IStatement* statement = connection_.preparedQuery(status, transaction_, sql);
    IResultSet* cursor = statement->openCursor(status, transaction_, nullptr, nullptr, nullptr, 0);
    IMessageMetadata* metadata = nullptr;
    try {
      metadata = cursor->getMetadata(status);
      unsigned count = metadata->getCount(status);
      std::vector<Field> fields(count);
      std::vector<Column> columns;
      for (unsigned i = 0; i < count; ++i) {
        Field& field = fields[i];
        // The low bit of the type marks a nullable column. Clearing it lets the switch below
        // compare against the plain SQL_ type codes.
        field.column.type = static_cast<int>(metadata->getType(status, i) & ~1u);
        field.column.scale = metadata->getScale(status, i);
        std::string name = metadata->getField(status, i);
        // Expression columns have no field name, so their alias is used instead.
        field.column.name = name.empty() ? metadata->getAlias(status, i) : name;
        field.offset = metadata->getOffset(status, i);
        field.nullOffset = metadata->getNullOffset(status, i);
        field.length = metadata->getLength(status, i);
        columns.push_back(field.column);
      }
      // The header is reported before the first fetch, so onHeader runs even when the query
      // returns no rows.
      onHeader(columns);
      // The message length and each field's offsets stay the same for every row, so one buffer is
      // reused for all fetches.
      std::vector<unsigned char> buffer(metadata->getMessageLength(status));
      while (cursor->fetchNext(status, buffer.data()) == IStatus::RESULT_OK) {
        TextList row;
        row.reserve(count);
        for (const Field& field : fields) {
          const unsigned char* data = buffer.data() + field.offset;
          // The null indicator is a short at its own offset. Any nonzero value means NULL, and the
          // column's null text is used.
          bool isNull = *reinterpret_cast<const short*>(buffer.data() + field.nullOffset) != 0;
          if (isNull) {
            row.push_back(field.column.nullText());
            continue;
          }
          const Column& column = field.column;
          switch (column.type) {
            case SQL_VARYING: {
              unsigned short length = 0;
              std::memcpy(&length, data, sizeof length);
              // A VARYING value starts with a 2-byte length, followed by that many bytes.
              row.emplace_back(reinterpret_cast<const char*>(data) + 2, length);
              break;
            }
            case SQL_TEXT: {
              std::string text(reinterpret_cast<const char*>(data), field.length);
              // CHAR values are padded with spaces to the declared length. An all-space value
              // gives npos, and npos + 1 wraps to 0, so the whole string is erased.
              text.erase(text.find_last_not_of(' ') + 1);
              row.push_back(std::move(text));
              break;
            }
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64: {
              std::int64_t value = 0;
              if (column.type == SQL_SHORT) {
                std::int16_t v;
                std::memcpy(&v, data, sizeof v);
                value = v;
              } else if (column.type == SQL_LONG) {
                std::int32_t v;
                std::memcpy(&v, data, sizeof v);
                value = v;
              } else {
                std::memcpy(&value, data, sizeof value);
              }
              // A scaled integer goes through scaledText. For example, NUMERIC 123.45 arrives as
              // 12345 with scale -2, so 2 decimal places are passed to Decimal.
              row.push_back(column.scale != 0 ? scaledText(value, column.scale) : std::to_string(value));
              break;
            }
            case SQL_FLOAT: {
              // A FLOAT column holds a binary float; the client interface hands it over as one.
              float v;
              std::memcpy(&v, data, sizeof v);
              char text[64];
              // A scaled float column prints with %f (six decimals). Otherwise %.7g gives at most
              // seven significant digits.
              std::snprintf(text, sizeof text, column.scale != 0 ? "%f" : "%.7g", static_cast<double>(v));
              row.emplace_back(text);
              break;
            }
            case SQL_DOUBLE:
            case SQL_D_FLOAT: {
              // A DOUBLE PRECISION column holds a binary double; the client interface hands it over as one.
              double v;
              std::memcpy(&v, data, sizeof v);
              char text[64];
              // %.15g keeps up to fifteen significant digits of an unscaled double.
              std::snprintf(text, sizeof text, column.scale != 0 ? "%f" : "%.15g", v);
              row.emplace_back(text);
              break;
            }
            case SQL_TYPE_DATE: {
              ISC_DATE date;
              std::memcpy(&date, data, sizeof date);
              row.push_back(dateText(date));
              break;
            }
            case SQL_TYPE_TIME: {
              ISC_TIME time;
              std::memcpy(&time, data, sizeof time);
              row.push_back(timeText(time));
              break;
            }
            case SQL_TIMESTAMP: {
              ISC_TIMESTAMP stamp;
              std::memcpy(&stamp, data, sizeof stamp);
              // A timestamp reads as its date text, one space, then its time text without
              // fractions.
              row.push_back(dateText(stamp.timestamp_date) + " " + timeText(stamp.timestamp_time));
              break;
            }
            case SQL_BLOB:
              // The message holds only the blob id. The blob's content is read through a nested
              // guarded call inside this same transaction.
              row.push_back(readBlob(data));
              break;
            case SQL_BOOLEAN:
              // A BOOLEAN value is one byte, and any nonzero byte reads as true.
              row.emplace_back(*data ? "true" : "false");
              break;
            default:
              // Any other type yields empty text, so each row still has one entry per column.
              row.emplace_back();
          }
        }
        // When onRow answers false, fetching stops and the cursor is still closed below.
        if (!onRow(std::move(row))) break;
      }
      cursor->close(status);
      // A successful close also releases the cursor. Setting it to null keeps the catch from
      // releasing it a second time.
      cursor = nullptr;
      metadata->release();
    } catch (...) {
      if (metadata) metadata->release();
      if (cursor) cursor->release();
      // After any failure the query cache is emptied, so the next call prepares anew instead of
      // reusing a statement from the failed run.
      connection_.forgetQueries();
      throw;
    }
  });
}

std::string Transaction::readBlob(const void* blobId) {
  ISC_QUAD id;
  // The id is copied out of the message buffer rather than read in place, since the value at that
  // offset need not be aligned.
  std::memcpy(&id, blobId, sizeof id);
  return guarded([&](ThrowStatusWrapper* status) {
    IBlob* blob = connection_.attachment()->openBlob(status, transaction_, &id, 0, nullptr);
    std::string text;
    try {
      std::vector<char> segment(32768);
      for (;;) {
        unsigned got = 0;
        int result = blob->getSegment(status, static_cast<unsigned>(segment.size()), segment.data(), &got);
        // RESULT_SEGMENT means a partial segment with more to follow, so the loop reads on. Any
        // other result, such as the end of the blob, stops it.
        if (result != IStatus::RESULT_OK && result != IStatus::RESULT_SEGMENT) break;
        text.append(segment.data(), got);
      }
      blob->close(status);
    } catch (...) {
      blob->release();
      throw;
    }
    return text;
  });
}

// Prepares the statement afresh and requires exactly one BLOB parameter. It writes the text into a
// new blob, binds the blob's id, then executes.
std::uint64_t Transaction::executeWithBlob(const std::string& sql, const std::string& text) {
  return guarded([&](ThrowStatusWrapper* status) {
    IAttachment* attachment = connection_.attachment();
    IStatement* statement =
        attachment->prepare(status, transaction_, 0, sql.c_str(), kDialect, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* input = nullptr;
    try {
      input = statement->getInputMetadata(status);
      if (input->getCount(status) != 1 || (input->getType(status, 0) & ~1u) != SQL_BLOB)
        throw DbError("the statement needs exactly one BLOB parameter");
      ISC_QUAD id;
      IBlob* blob = attachment->createBlob(status, transaction_, &id, 0, nullptr);
      try {
        constexpr std::size_t kSegment = 32768;
        for (std::size_t at = 0; at < text.size(); at += kSegment) {
          // The text is written in 32 KiB pieces. For example, 70000 bytes go in as 32768, 32768
          // and 4464. Empty text writes nothing, but an empty blob is still created and bound.
          std::size_t length = std::min(kSegment, text.size() - at);
          blob->putSegment(status, static_cast<unsigned>(length), text.data() + at);
        }
        blob->close(status);
      } catch (...) {
        blob->release();
        throw;
      }
      // The vector is zero-filled. Only the blob id and its null indicator are written, at the
      // offsets that the input metadata gives.
      std::vector<unsigned char> message(input->getMessageLength(status));
      std::memcpy(message.data() + input->getOffset(status, 0), &id, sizeof id);
      short notNull = 0;
      std::memcpy(message.data() + input->getNullOffset(status, 0), &notNull, sizeof notNull);
      statement->execute(status, transaction_, input, message.data(), nullptr, nullptr);
      std::uint64_t changed = statement->getAffectedRecords(status);
      input->release();
      statement->free(status);
      return changed;
    } catch (...) {
      if (input) input->release();
      statement->release();
      throw;
    }
  });
}

std::unique_ptr<PreparedStatement> Transaction::prepare(const std::string& sql) {
  // The statement binds to the transaction that is current at this call.
  return std::make_unique<PreparedStatement>(connection_.attachment(), transaction_, sql);
}

namespace {

constexpr unsigned kUtf8CharSet = 4;
// Numeric parameters are sent as text of at most 64 bytes, and the engine converts them to their
// declared type.
constexpr unsigned kNumberTextLength = 64;

}  // namespace

PreparedStatement::PreparedStatement(IAttachment* attachment, ITransaction* transaction, const std::string& sql)
    : transaction_(transaction) {
  // Rewrites the declared input layout so that every parameter becomes a nullable UTF8 VARYING
  // with scale 0. Text parameters keep their declared length in bytes. BLOB parameters are
  // rejected. The offsets of the rewritten layout are kept in slots_, and message_ is sized once
  // and reused by every execute.
  guarded([&](ThrowStatusWrapper* status) {
    statement_ = attachment->prepare(status, transaction, 0, sql.c_str(), kDialect, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* declared = nullptr;
    IMetadataBuilder* builder = nullptr;
    try {
      declared = statement_->getInputMetadata(status);
      builder = declared->getBuilder(status);
      unsigned count = declared->getCount(status);
      for (unsigned i = 0; i < count; ++i) {
        unsigned type = declared->getType(status, i) & ~1u;
        if (type == SQL_BLOB) throw DbError("a BLOB parameter cannot be bound as text");
        bool text = type == SQL_TEXT || type == SQL_VARYING;
        // The +1 sets the nullable flag, so execute can send NULL for any parameter.
        builder->setType(status, i, SQL_VARYING + 1);
        builder->setLength(status, i, text ? declared->getLength(status, i) : kNumberTextLength);
        builder->setCharSet(status, i, kUtf8CharSet);
        builder->setScale(status, i, 0);
      }
      input_ = builder->getMetadata(status);
      builder->release();
      builder = nullptr;
      declared->release();
      declared = nullptr;
      slots_.resize(count);
      for (unsigned i = 0; i < count; ++i)
        slots_[i] = Slot{input_->getOffset(status, i), input_->getNullOffset(status, i), input_->getLength(status, i)};
      message_.assign(input_->getMessageLength(status), 0);
    } catch (...) {
      if (builder) builder->release();
      if (declared) declared->release();
      throw;
    }
  });
}

// The rebuilt input layout is released first. The statement is then freed, or only released if
// freeing fails.
PreparedStatement::~PreparedStatement() {
  if (input_) input_->release();
  if (!statement_) return;
  try {
    guarded([&](ThrowStatusWrapper* status) { statement_->free(status); });
  } catch (const DbError&) {
    statement_->release();
  }
}

// Each value is written as a 2-byte length followed by its bytes. A missing value sets the null
// indicator to -1. For example, "12.5" writes length 4 and four bytes. Bytes left from earlier
// calls beyond that length are ignored, because the length bounds the value.
void PreparedStatement::execute(const std::vector<std::optional<std::string>>& values) {
  if (values.size() != slots_.size()) throw DbError("the statement needs " + std::to_string(slots_.size()) + " values");
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const Slot& slot = slots_[i];
    short isNull = values[i] ? 0 : -1;
    std::memcpy(message_.data() + slot.nullOffset, &isNull, sizeof isNull);
    if (!values[i]) continue;
    const std::string& value = *values[i];
    // The slot length counts bytes, so a UTF8 string is measured in bytes, not characters.
    if (value.size() > slot.length) throw DbError("value " + std::to_string(i + 1) + " is too long");
    auto length = static_cast<unsigned short>(value.size());
    std::memcpy(message_.data() + slot.offset, &length, sizeof length);
    std::memcpy(message_.data() + slot.offset + sizeof length, value.data(), value.size());
  }
  guarded([&](ThrowStatusWrapper* status) {
    statement_->execute(status, transaction_, input_, message_.data(), nullptr, nullptr);
  });
}

void Transaction::commit() {
  guarded([&](ThrowStatusWrapper* status) { transaction_->commit(status); });
  // transaction_ is cleared only after a successful commit. After a failed commit it is still set,
  // so the destructor rolls it back.
  transaction_ = nullptr;
}

void Transaction::rollback() {
  ITransaction* transaction = transaction_;
  // The member is cleared before rolling back, so a failed rollback is not retried by the
  // destructor. The interface is then released and the error passed on.
  transaction_ = nullptr;
  try {
    guarded([&](ThrowStatusWrapper* status) { transaction->rollback(status); });
  } catch (const DbError&) {
    transaction->release();
    throw;
  }
}

namespace {

IService* attachServiceManager(ThrowStatusWrapper* status) {
  std::unique_ptr<IXpbBuilder, Disposer> spb(
      master()->getUtilInterface()->getXpbBuilder(status, IXpbBuilder::SPB_ATTACH, nullptr, 0));
  spb->insertString(status, isc_spb_user_name, "SYSDBA");
  spb->insertString(status, isc_spb_password, "quillwork");
  spb->insertString(status, isc_spb_config, "Providers=Engine12");
  IProvider* provider = master()->getDispatcher();
  try {
    IService* service =
        provider->attachServiceManager(status, "service_mgr", spb->getBufferLength(status), spb->getBuffer(status));
    provider->release();
    return service;
  } catch (...) {
    provider->release();
    throw;
  }
}

// Reads the service's output until the service has finished and answers
// it. The engine reports a failed service as the error of this query.
std::string waitForService(ThrowStatusWrapper* status, IService* service) {
  std::string output;
  const unsigned char items[] = {isc_info_svc_to_eof};
  // The engine measures the buffer in 16 bits.
  std::vector<unsigned char> buffer(32 * 1024);
  // Asks repeatedly for all output so far. Each reply item is a tag, a 2-byte little-endian length
  // and the data. The loop goes on while any output arrived or the engine reports truncation, data
  // not yet ready or a timeout. It stops on any other item.
  for (bool more = true; more;) {
    service->query(status, 0, nullptr, sizeof items, items, static_cast<unsigned>(buffer.size()), buffer.data());
    more = false;
    const unsigned char* at = buffer.data();
    const unsigned char* end = at + buffer.size();
    while (at < end && *at != isc_info_end) {
      unsigned char item = *at++;
      if (item == isc_info_svc_to_eof || item == isc_info_svc_line) {
        if (end - at < 2) break;
        // Low byte first: at[0] = 16 and at[1] = 1 give 16 + 256 = 272.
        unsigned length = at[0] | (at[1] << 8);
        // A length running past the reply buffer ends parsing of this reply instead of reading
        // beyond it.
        if (length > static_cast<unsigned>(end - at - 2)) break;
        output.append(reinterpret_cast<const char*>(at + 2), length);
        at += 2 + length;
        if (length > 0) more = true;
      } else if (item == isc_info_truncated || item == isc_info_data_not_ready || item == isc_info_svc_timeout) {
        more = true;
      } else {
        break;
      }
    }
  }
  return output;
}

// Starts one service action, described into the start parameters, and
// waits for its end.
template <typename Describe>
std::string runService(Describe describe) {
  std::string output;
  // The service is attached, started with the parameters that describe wrote, and read until done,
  // then detached. On any failure it is only released.
  guarded([&](ThrowStatusWrapper* status) {
    IService* service = attachServiceManager(status);
    try {
      std::unique_ptr<IXpbBuilder, Disposer> spb(
          master()->getUtilInterface()->getXpbBuilder(status, IXpbBuilder::SPB_START, nullptr, 0));
      describe(status, spb.get());
      service->start(status, spb->getBufferLength(status), spb->getBuffer(status));
      output = waitForService(status, service);
      service->detach(status);
    } catch (...) {
      service->release();
      throw;
    }
  });
  return output;
}

}  // namespace

void backupDatabase(const std::string& databasePath, const std::string& backupPath) {
  // The verbose report is collected by runService but discarded here. The backup skips garbage
  // collection.
  runService([&](ThrowStatusWrapper* status, IXpbBuilder* spb) {
    spb->insertTag(status, isc_action_svc_backup);
    spb->insertString(status, isc_spb_dbname, databasePath.c_str());
    spb->insertString(status, isc_spb_bkp_file, backupPath.c_str());
    spb->insertInt(status, isc_spb_options, isc_spb_bkp_no_garbage_collect);
    spb->insertTag(status, isc_spb_verbose);
  });
}

namespace {

// The engine's restore asks on standard input for the next volume of a
// backup that ends early, and waits there for an answer. The program never
// reads standard input while it works on its databases, so it is taken
// from /dev/null before the first restore: a truncated backup then fails
// at once instead of waiting for a terminal.
void closeStandardInput() {
  // The static lambda runs once per process. If /dev/null cannot be opened, standard input is left
  // as it is.
  static const bool closed = [] {
    int nothing = open("/dev/null", O_RDONLY);
    if (nothing < 0) return false;
    dup2(nothing, STDIN_FILENO);
    close(nothing);
    return true;
  }();
  (void)closed;
}

}  // namespace

// A backup that ends early is restored as far as it goes and the service
// still reports success; only its report tells: a whole restore ends with
// the engine's closing line, which a cut-off one never reaches.
void restoreDatabase(const std::string& backupPath, const std::string& databasePath) {
  closeStandardInput();
  std::string report = runService([&](ThrowStatusWrapper* status, IXpbBuilder* spb) {
    spb->insertTag(status, isc_action_svc_restore);
    spb->insertString(status, isc_spb_bkp_file, backupPath.c_str());
    spb->insertString(status, isc_spb_dbname, databasePath.c_str());
    // The create option makes the restore build a new database file at databasePath.
    spb->insertInt(status, isc_spb_options, isc_spb_res_create);
    spb->insertTag(status, isc_spb_verbose);
  });
  if (report.find("finishing, closing, and going home") == std::string::npos)
    throw DbError("the backup " + backupPath + " ends before its end");
}

}  // namespace qw::fb
