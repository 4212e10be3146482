// The shared store: a PostgreSQL database that several collectors write at
// once. Nothing of it is kept in the collector: whether an event is new is
// the database's answer (ON CONFLICT DO NOTHING on the log_id), so the
// collectors behind one address may come and go.
#include <libpq-fe.h>

#include <charconv>
#include <mutex>
#include <string_view>

#include "store.h"

namespace collector {

namespace {

// Bounds that keep an unavailable database from holding a request longer
// than the client waits for its answer: it is refused and sent again.
const char kConnectTimeoutSec[] = "2";
const char kSessionBounds[] =
    "SET lock_timeout = '1000ms'; SET statement_timeout = '2500ms'; "
    "SET client_min_messages = warning";
// Serialises the schema's creation among collectors starting at once
// (CREATE ... IF NOT EXISTS is not safe against a concurrent one).
const char kSchema[] =
    "BEGIN;"
    "SELECT pg_advisory_xact_lock(7364021953);"
    "CREATE TABLE IF NOT EXISTS events("
    "log_id TEXT PRIMARY KEY, app_key TEXT NOT NULL, event_code TEXT NOT NULL, "
    "machine TEXT NOT NULL, run_id TEXT NOT NULL, run_start_ms BIGINT NOT NULL, "
    "event_time_ms BIGINT NOT NULL, received_ms BIGINT NOT NULL, attempts INTEGER NOT NULL, "
    "os_ver TEXT NOT NULL DEFAULT '', zarazi_version TEXT NOT NULL DEFAULT '', "
    "dev_edition TEXT NOT NULL DEFAULT '', oversea TEXT NOT NULL DEFAULT '', "
    "params TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS events_funnel ON events(event_code, run_id, event_time_ms);"
    "CREATE INDEX IF NOT EXISTS events_received ON events(received_ms);"
    "CREATE TABLE IF NOT EXISTS ingest_counts(name TEXT PRIMARY KEY, value BIGINT NOT NULL);"
    "INSERT INTO ingest_counts(name, value) VALUES ('stored', 0), ('duplicates', 0) "
    "ON CONFLICT (name) DO NOTHING;"
    "COMMIT";
const char kInsert[] =
    "INSERT INTO events(log_id, app_key, event_code, machine, run_id, run_start_ms, "
    "event_time_ms, received_ms, attempts, os_ver, zarazi_version, dev_edition, oversea, params) "
    "VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14) "
    "ON CONFLICT (log_id) DO NOTHING";
// Both counters in one statement, last in the transaction: the rows are
// shared by every collector, so their lock is held only for the commit.
const char kBump[] =
    "UPDATE ingest_counts SET value = value + CASE name WHEN 'stored' THEN $1::bigint "
    "ELSE $2::bigint END WHERE name IN ('stored', 'duplicates')";

struct ResultOwner {
  PGresult* r;
  ~ResultOwner() { PQclear(r); }
};

// One connection, made again after it was lost.
class Connection {
 public:
  explicit Connection(std::string address) : address_(std::move(address)) {}
  ~Connection() {
    if (conn_) PQfinish(conn_);
  }
  // The live connection, or null with `error`.
  PGconn* Get(std::string& error) {
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) return conn_;
    if (conn_) PQfinish(conn_);
    const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {kConnectTimeoutSec, "zh_collector", address_.c_str(), nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      error = conn_ ? PQerrorMessage(conn_) : "out of memory";
      Drop();
      return nullptr;
    }
    ResultOwner set{PQexec(conn_, kSessionBounds)};
    if (PQresultStatus(set.r) != PGRES_COMMAND_OK) {
      error = PQerrorMessage(conn_);
      Drop();
      return nullptr;
    }
    prepared_ = false;
    return conn_;
  }
  void Drop() {
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
  }
  bool prepared_ = false;

 private:
  std::string address_;
  PGconn* conn_ = nullptr;
};

std::string Trimmed(const char* message) {
  std::string m = message ? message : "";
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
  return m;
}

// A row of a result, its columns as libpq keeps them (texts: the text
// format is asked for).
struct ResultRow final : EventStore::Row {
  explicit ResultRow(const PGresult* result) : result(result), columns(size_t(PQnfields(result))) {}
  size_t size() const override { return columns; }
  std::string_view Text(size_t column) const override {
    if (PQgetisnull(result, row, int(column))) return {};
    return {PQgetvalue(result, row, int(column)), size_t(PQgetlength(result, row, int(column)))};
  }
  long long Number(size_t column) const override {
    std::string_view text = Text(column);
    long long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  }
  const PGresult* result;
  size_t columns;
  int row = 0;
};

class PostgresStore final : public GroupCommitStore {
 public:
  explicit PostgresStore(const std::string& address) : writer_(address), reader_(address) {}

  bool CreateSchema(std::string& error) {
    PGconn* c = writer_.Get(error);
    if (!c) return false;
    ResultOwner r{PQexec(c, kSchema)};
    if (PQresultStatus(r.r) != PGRES_COMMAND_OK) {
      error = Trimmed(PQerrorMessage(c));
      ResultOwner undo{PQexec(c, "ROLLBACK")};
      return false;
    }
    return true;
  }

  bool Scan(const std::string& sql, const std::vector<std::string>& params, RowSink row,
            std::string& error) override {
    std::lock_guard lock(read_mutex_);
    PGconn* c = reader_.Get(error);
    if (!c) return false;
    std::vector<const char*> values;
    for (const auto& p : params) values.push_back(p.c_str());
    ResultOwner r{PQexecParams(c, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr,
                               nullptr, 0)};
    auto status = PQresultStatus(r.r);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
      error = Trimmed(PQerrorMessage(c));
      return false;
    }
    // The texts are read where libpq keeps them.
    ResultRow at(r.r);
    try {
      for (int i = 0, n = PQntuples(r.r); i < n; ++i) {
        at.row = i;
        row(at);
      }
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
    return true;
  }

  std::string dialect() const override { return "postgresql"; }

 protected:
  bool CommitGroup(std::vector<Batch*>& group, std::string& error) override {
    PGconn* c = writer_.Get(error);
    if (!c) return false;
    auto failed = [&](const char* what) {
      error = std::string(what) + ": " + Trimmed(PQerrorMessage(c));
      if (PQstatus(c) != CONNECTION_OK) {
        writer_.Drop();
      } else {
        ResultOwner undo{PQexec(c, "ROLLBACK")};
      }
      return false;
    };
    if (!writer_.prepared_) {
      ResultOwner p{PQprepare(c, "zh_insert", kInsert, 14, nullptr)};
      if (PQresultStatus(p.r) != PGRES_COMMAND_OK) return failed("prepare");
      ResultOwner b{PQprepare(c, "zh_bump", kBump, 2, nullptr)};
      if (PQresultStatus(b.r) != PGRES_COMMAND_OK) return failed("prepare");
      writer_.prepared_ = true;
    }
    ResultOwner begin{PQexec(c, "BEGIN")};
    if (PQresultStatus(begin.r) != PGRES_COMMAND_OK) return failed("begin");
    long long stored = 0, duplicates = 0;
    for (Batch* batch : group) {
      batch->duplicates = 0;
      for (const StoredEvent& e : *batch->events) {
        std::string n[4] = {std::to_string(e.run_start_ms), std::to_string(e.event_time_ms),
                            std::to_string(e.received_ms), std::to_string(e.attempts)};
        const char* v[14] = {e.log_id.c_str(),
                             e.app_key.c_str(),
                             e.event_code.c_str(),
                             e.machine.c_str(),
                             e.run_id.c_str(),
                             n[0].c_str(),
                             n[1].c_str(),
                             n[2].c_str(),
                             n[3].c_str(),
                             e.os_ver.c_str(),
                             e.zarazi_version.c_str(),
                             e.dev_edition.c_str(),
                             e.oversea.c_str(),
                             e.params_json.c_str()};
        ResultOwner r{PQexecPrepared(c, "zh_insert", 14, v, nullptr, nullptr, 0)};
        if (PQresultStatus(r.r) != PGRES_COMMAND_OK) return failed("insert");
        // "1": this log_id is new; "0": it was stored before.
        if (std::string(PQcmdTuples(r.r)) == "1") {
          ++stored;
        } else {
          ++batch->duplicates;
          ++duplicates;
        }
      }
    }
    std::string s = std::to_string(stored), d = std::to_string(duplicates);
    const char* counts[2] = {s.c_str(), d.c_str()};
    ResultOwner bump{PQexecPrepared(c, "zh_bump", 2, counts, nullptr, nullptr, 0)};
    if (PQresultStatus(bump.r) != PGRES_COMMAND_OK) return failed("count");
    // A COMMIT whose answer is lost may still have committed: the request is
    // refused all the same, and its retry counts as a duplicate.
    ResultOwner commit{PQexec(c, "COMMIT")};
    if (PQresultStatus(commit.r) != PGRES_COMMAND_OK) return failed("commit");
    return true;
  }

 private:
  Connection writer_;  // used only under the group commit
  std::mutex read_mutex_;
  Connection reader_;
};

}  // namespace

const bool kPostgresBuiltIn = true;

std::unique_ptr<EventStore> OpenPostgresStore(const std::string& address, std::string& error) {
  auto store = std::make_unique<PostgresStore>(address);
  if (!store->CreateSchema(error)) {
    error = "PostgreSQL: " + Trimmed(error.c_str());
    return nullptr;
  }
  return store;
}

}  // namespace collector
