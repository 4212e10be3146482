// The embedded store: one SQLite file. The SQL stays within what the Windows
// build's SQLite keeps (the DLL's, built without CAST, UPSERT, conflict
// clauses, JSON and more: cmake/third_party_win.cmake), so zh_collector.exe
// stores the same way.
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <string_view>

#include "store.h"

namespace collector {

namespace {

// How long a write waits for another process's lock before the request is
// refused (the client keeps the event and sends it again): well inside the
// client's wait for an answer.
constexpr int kBusyMs = 1000;

const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS events("
    "log_id TEXT PRIMARY KEY, app_key TEXT NOT NULL, event_code TEXT NOT NULL, "
    "machine TEXT NOT NULL, run_id TEXT NOT NULL, run_start_ms INTEGER NOT NULL, "
    "event_time_ms INTEGER NOT NULL, received_ms INTEGER NOT NULL, attempts INTEGER NOT NULL, "
    "os_ver TEXT NOT NULL DEFAULT '', zarazi_version TEXT NOT NULL DEFAULT '', "
    "dev_edition TEXT NOT NULL DEFAULT '', oversea TEXT NOT NULL DEFAULT '', "
    "params TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS events_funnel ON events(event_code, run_id, event_time_ms)",
    "CREATE INDEX IF NOT EXISTS events_received ON events(received_ms)",
    "CREATE TABLE IF NOT EXISTS ingest_counts(name TEXT PRIMARY KEY, value INTEGER NOT NULL)",
};

const char kInsert[] =
    "INSERT INTO events(log_id, app_key, event_code, machine, run_id, run_start_ms, "
    "event_time_ms, received_ms, attempts, os_ver, zarazi_version, dev_edition, oversea, params) "
    "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

bool IsKeyTaken(const SQLite::Exception& e) {
  return e.getExtendedErrorCode() == SQLITE_CONSTRAINT_PRIMARYKEY;
}

// A statement's reset repeats the error of its last step: that one is
// handled already.
void Rewind(SQLite::Statement& q) {
  try {
    q.reset();
  } catch (const SQLite::Exception&) {
  }
}

class StatementRow final : public EventStore::Row {
 public:
  StatementRow(sqlite3_stmt* statement, size_t columns)
      : statement_(statement), columns_(columns) {}
  size_t size() const override { return columns_; }
  std::string_view Text(size_t column) const override {
    const auto* text = sqlite3_column_text(statement_, int(column));
    if (!text) return {};
    return {reinterpret_cast<const char*>(text),
            size_t(sqlite3_column_bytes(statement_, int(column)))};
  }
  long long Number(size_t column) const override {
    return sqlite3_column_int64(statement_, int(column));
  }

 private:
  sqlite3_stmt* statement_;
  size_t columns_;
};

class SqliteStore final : public GroupCommitStore {
 public:
  explicit SqliteStore(const std::string& path) : path_(path) {
    Connect(true);
    // Used under read_mutex_ alone: SQLite's own lock per call is not needed.
    reader_ = std::make_unique<SQLite::Database>(
        path, SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX, kBusyMs);
  }

  bool Scan(const std::string& sql, const std::vector<std::string>& params, RowSink row,
            std::string& error) override {
    std::lock_guard lock(read_mutex_);
    // Stepped on the handle itself: the columns are read where SQLite keeps
    // them, numbers as numbers (a million rows are the funnel's floor).
    sqlite3* db = reader_->getHandle();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()) + 1, &statement, nullptr) !=
        SQLITE_OK) {
      error = sqlite3_errmsg(db);
      sqlite3_finalize(statement);
      return false;
    }
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owner(statement, sqlite3_finalize);
    if (!statement) return true;  // no statement in the text: no rows
    for (size_t i = 0; i < params.size(); ++i) {
      if (sqlite3_bind_text(statement, int(i + 1), params[i].data(), int(params[i].size()),
                            SQLITE_STATIC) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
      }
    }
    StatementRow r(statement, size_t(sqlite3_column_count(statement)));
    int step;
    try {
      while ((step = sqlite3_step(statement)) == SQLITE_ROW) row(r);
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
    if (step != SQLITE_DONE) {
      error = sqlite3_errmsg(db);
      return false;
    }
    return true;
  }

  std::string dialect() const override { return "sqlite"; }

 protected:
  bool CommitGroup(std::vector<Batch*>& group, std::string& error) override {
    try {
      if (!db_) Connect(false);
      // IMMEDIATE: the write lock is taken (or waited for) up front, so a
      // transaction never fails half way for another process's lock.
      db_->exec("BEGIN IMMEDIATE");
      long long stored = 0, duplicates = 0;
      for (Batch* batch : group) {
        batch->duplicates = 0;
        for (const StoredEvent& e : *batch->events) {
          if (Insert(e)) {
            ++stored;
          } else {
            ++batch->duplicates;
            ++duplicates;
          }
        }
      }
      Bump("stored", stored);
      Bump("duplicates", duplicates);
      db_->exec("COMMIT");
      return true;
    } catch (const std::exception& e) {
      error = e.what();
      // A lock held too long leaves the connection as it was; anything else
      // (a full disk, an I/O error) may leave it in an error state that
      // lasts, so the next group starts on a fresh connection.
      const auto* x = dynamic_cast<const SQLite::Exception*>(&e);
      const bool busy =
          x && (x->getErrorCode() == SQLITE_BUSY || x->getErrorCode() == SQLITE_LOCKED);
      if (db_ && !sqlite3_get_autocommit(db_->getHandle())) {
        try {
          db_->exec("ROLLBACK");
        } catch (const std::exception&) {
        }
      }
      if (!busy) Disconnect();
      return false;
    }
  }

 private:
  // Opens the writing connection; the first time, makes the tables too.
  void Connect(bool first) {
    db_ = std::make_unique<SQLite::Database>(
        path_, SQLite::OPEN_READWRITE | (first ? SQLite::OPEN_CREATE : 0), kBusyMs);
    db_->exec("PRAGMA journal_mode=WAL");
    // Durability: a request is answered as delivered once its transaction
    // commits, and the client then deletes its own copy. In WAL mode
    // synchronous=NORMAL syncs only at checkpoints, so a power cut could take
    // commits already answered; FULL syncs the log at every commit. The cost
    // is one sync per transaction, shared by every request committed with it.
    db_->exec("PRAGMA synchronous=FULL");
    if (first) {
      for (const char* sql : kSchema) db_->exec(sql);
      for (const char* name : {"stored", "duplicates"}) {
        try {
          SQLite::Statement add(*db_, "INSERT INTO ingest_counts(name, value) VALUES(?, 0)");
          add.bind(1, name);
          add.exec();
        } catch (const SQLite::Exception& e) {
          if (!IsKeyTaken(e)) throw;
        }
      }
    }
    insert_ = std::make_unique<SQLite::Statement>(*db_, kInsert);
    bump_ = std::make_unique<SQLite::Statement>(
        *db_, "UPDATE ingest_counts SET value = value + ? WHERE name = ?");
  }

  void Disconnect() {
    insert_.reset();
    bump_.reset();
    db_.reset();
  }

  // True when stored, false when the log_id is there already; throws on
  // anything else.
  bool Insert(const StoredEvent& e) {
    SQLite::Statement& q = *insert_;
    Rewind(q);
    q.clearBindings();
    q.bindNoCopy(1, e.log_id);
    q.bindNoCopy(2, e.app_key);
    q.bindNoCopy(3, e.event_code);
    q.bindNoCopy(4, e.machine);
    q.bindNoCopy(5, e.run_id);
    q.bind(6, int64_t(e.run_start_ms));
    q.bind(7, int64_t(e.event_time_ms));
    q.bind(8, int64_t(e.received_ms));
    q.bind(9, e.attempts);
    q.bindNoCopy(10, e.os_ver);
    q.bindNoCopy(11, e.zarazi_version);
    q.bindNoCopy(12, e.dev_edition);
    q.bindNoCopy(13, e.oversea);
    q.bindNoCopy(14, e.params_json);
    try {
      q.exec();
      return true;
    } catch (const SQLite::Exception& x) {
      Rewind(q);
      if (IsKeyTaken(x)) return false;
      throw;
    }
  }

  void Bump(const char* name, long long by) {
    if (by == 0) return;
    SQLite::Statement& q = *bump_;
    Rewind(q);
    q.bind(1, int64_t(by));
    q.bind(2, name);
    q.exec();
  }

  std::string path_;
  // Used only under the group commit; the statements are declared after the
  // connection so that they are finalised before it.
  std::unique_ptr<SQLite::Database> db_;
  std::unique_ptr<SQLite::Statement> insert_, bump_;
  std::mutex read_mutex_;
  std::unique_ptr<SQLite::Database> reader_;
};

}  // namespace

std::unique_ptr<EventStore> OpenSqliteStore(const std::string& path, std::string& error) {
  try {
    return std::make_unique<SqliteStore>(path);
  } catch (const std::exception& e) {
    error = path + ": " + e.what();
    return nullptr;
  }
}

}  // namespace collector
