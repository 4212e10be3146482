// TEMPORARY: a minimal SQLite-only event store so that the funnel, its page
// and their tests run before the store itself is merged. It keeps the agreed
// table and indexes; the store's own implementation replaces this file.
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <mutex>

#include "store.h"

namespace collector {

namespace {

// Run on every open, so each statement has IF NOT EXISTS and a file that already holds events
// keeps them. The primary key on log_id is what Put looks events up by.
const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS events("
    " log_id TEXT PRIMARY KEY, app_key TEXT NOT NULL, event_code TEXT NOT NULL,"
    " machine TEXT NOT NULL, run_id TEXT NOT NULL, run_start_ms INTEGER NOT NULL,"
    " event_time_ms INTEGER NOT NULL, received_ms INTEGER NOT NULL, attempts INTEGER NOT NULL,"
    " os_ver TEXT NOT NULL DEFAULT '', zarazi_version TEXT NOT NULL DEFAULT '',"
    " dev_edition TEXT NOT NULL DEFAULT '', oversea TEXT NOT NULL DEFAULT '',"
    " params TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS events_funnel ON events(event_code, run_id, event_time_ms);"
    "CREATE INDEX IF NOT EXISTS events_received ON events(received_ms);"
    "CREATE TABLE IF NOT EXISTS ingest_counts(name TEXT PRIMARY KEY, value INTEGER NOT NULL);";

// One connection serves both writing and reading. Put and Query each hold the mutex from start to
// finish, so a long query delays the events waiting to be stored, and the reverse.
class SqliteStore final : public EventStore {
 public:
  explicit SqliteStore(const std::string& path)
      // Every use holds mutex_: SQLite's own lock per call is not needed.
      : db_(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLITE_OPEN_NOMUTEX) {
    db_.exec("PRAGMA journal_mode=WAL");
    // Up to ten seconds of waiting for another connection's lock, set before the schema runs so
    // that creating the tables waits too.
    db_.exec("PRAGMA busy_timeout=10000");
    db_.exec(kSchema);
  }

  PutResult Put(const std::vector<StoredEvent>& events, int& duplicates,
                std::string& error) override {
    std::lock_guard lock(mutex_);
    duplicates = 0;
    try {
      // Rolled back by its destructor unless commit is reached, so an exception at any event
      // leaves none of the batch stored.
      SQLite::Transaction tx(db_);
      // The lookup runs inside the same transaction and so sees the rows just added: for log_ids
      // A, B, A in a new file, the second A is found, giving two rows and duplicates = 1.
      SQLite::Statement seen(db_, "SELECT 1 FROM events WHERE log_id=?");
      SQLite::Statement add(db_,
                            "INSERT INTO events(log_id,app_key,event_code,machine,run_id,"
                            "run_start_ms,event_time_ms,received_ms,attempts,os_ver,"
                            "zarazi_version,dev_edition,oversea,params) "
                            "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
      for (const auto& e : events) {
        seen.reset();
        seen.bind(1, e.log_id);
        if (seen.executeStep()) {
          ++duplicates;
          continue;
        }
        add.reset();
        // SQLite numbers parameters from 1, hence ++i before each use. The order must follow the
        // column list above: texts 1 to 5, numbers 6 to 9, texts 10 to 14.
        int i = 0;
        for (const std::string* text :
             {&e.log_id, &e.app_key, &e.event_code, &e.machine, &e.run_id})
          add.bind(++i, *text);
        add.bind(++i, int64_t(e.run_start_ms));
        add.bind(++i, int64_t(e.event_time_ms));
        add.bind(++i, int64_t(e.received_ms));
        add.bind(++i, e.attempts);
        for (const std::string* text :
             {&e.os_ver, &e.zarazi_version, &e.dev_edition, &e.oversea, &e.params_json})
          add.bind(++i, *text);
        add.exec();
      }
      tx.commit();
    } catch (const std::exception& e) {
      error = e.what();
      return PutResult::kFailed;
    }
    // Three events with three duplicates give kDuplicate, with two kStored. An empty batch would
    // also match at 0 == 0, so it is ruled out and counts as stored.
    return duplicates == int(events.size()) && !events.empty() ? PutResult::kDuplicate
                                                               : PutResult::kStored;
  }

  // A false return can follow rows already handed over, when a later step fails.
  bool Query(const std::string& sql, const std::vector<std::string>& params,
             const std::function<void(const std::vector<std::string>&)>& row,
             std::string& error) override {
    std::lock_guard lock(mutex_);
    // Straight on the handle: a row's texts are copied into one reused vector.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_.getHandle(), sql.c_str(), int(sql.size()), &st, nullptr) !=
        SQLITE_OK) {
      error = sqlite3_errmsg(db_.getHandle());
      return false;
    }
    // SQLITE_STATIC makes SQLite read the caller's strings in place: params must stay unchanged
    // until the statement is finalised.
    for (size_t i = 0; i < params.size(); ++i)
      sqlite3_bind_text(st, int(i) + 1, params[i].data(), int(params[i].size()), SQLITE_STATIC);
    std::vector<std::string> columns(size_t(sqlite3_column_count(st)));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      for (size_t c = 0; c < columns.size(); ++c) {
        // The text is fetched before its length, since this call may convert the value and
        // sqlite3_column_bytes then measures the result. NULL gives a null pointer and length 0,
        // so an empty string.
        const unsigned char* text = sqlite3_column_text(st, int(c));
        columns[c].assign(text ? reinterpret_cast<const char*>(text) : "",
                          size_t(sqlite3_column_bytes(st, int(c))));
      }
      // Called with mutex_ held: the callback must not call Put or Query on this store, and must
      // copy any text it keeps.
      row(columns);
    }
    // Read before the finalise, as later calls on the connection can replace the message.
    if (rc != SQLITE_DONE) error = sqlite3_errmsg(db_.getHandle());
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
  }

  std::string dialect() const override { return "sqlite"; }

 private:
  std::mutex mutex_;
  SQLite::Database db_;
};

}  // namespace

std::unique_ptr<EventStore> EventStore::Open(const std::string& where, std::string& error) {
  // rfind with position 0 matches only at the start, so this is a prefix test. Anything else is
  // taken as a file path.
  if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0) {
    error = "this build keeps events in SQLite only";
    return nullptr;
  }
  try {
    return std::make_unique<SqliteStore>(where);
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
}

}  // namespace collector
