#include "report/storage/request_storage.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "files/user_file.h"
#include "report/base/file_ops.h"
#include "report/base/path_join.h"
#include "report/client_log/log.h"
#include "report/storage/event_json.h"
#include "report/storage/owner_slots.h"
#include "report/wire/client_packet.h"

namespace dovaze {

namespace {

// The back-off query squares a whole number of attempts: whole exponents are
// multiplied out (exactly what pow gives for them), others go through exp and
// log; the C library's pow and its helpers cost the DLL 3 KB.
double Raise(double base, double exponent) {
  if (exponent >= -64 && exponent <= 64 &&
      exponent == static_cast<double>(static_cast<int>(exponent))) {
    double result = 1, square = base;
    for (int n = static_cast<int>(exponent < 0 ? -exponent : exponent); n; n >>= 1) {
      if (n & 1) result *= square;
      square *= square;
    }
    return exponent < 0 ? 1 / result : result;
  }
  return std::exp(exponent * std::log(base));
}

void Power(sqlite3_context* context, int, sqlite3_value** args) {
  sqlite3_result_double(context,
                        Raise(sqlite3_value_double(args[0]), sqlite3_value_double(args[1])));
}

int64_t SystemSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void BindJson(SQLite::Statement& statement, int index, const EventParams& params) {
  std::string json = ParamsToJson(params);
  statement.bind(index, static_cast<const void*>(json.data()), int(json.size()));
}

// SQLite's primary result code, -1 for an exception of another kind.
int PrimaryCode(const std::exception& e) {
  auto* sqlite = dynamic_cast<const SQLite::Exception*>(&e);
  return sqlite ? sqlite->getErrorCode() & 0xFF : -1;
}

// A file that is no database, or one whose pages do not hold together.
bool IsDamage(const std::exception& e) {
  int code = PrimaryCode(e);
  return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// Another installer holds the file in a way the busy wait does not cover
// (two of them making a new database at the same moment).
bool IsBusy(const std::exception& e) {
  int code = PrimaryCode(e);
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// A row that can never be sent again (parameters that are no JSON object of
// strings, or a packet that cannot be built from them) is deleted so that it
// does not hold a loading slot forever.
void DropRow(SQLite::Database& db, int64_t id) {
  SQLite::Statement drop(db, "DELETE FROM dovaze_events WHERE id=?");
  drop.bind(1, static_cast<int64_t>(id));
  drop.exec();
}

// The busy wait of an opening: until its one deadline, whatever the number of
// statements that meet the lock.
int WaitForDeadline(void* deadline, int) {
  auto until = *static_cast<std::chrono::steady_clock::time_point*>(deadline);
  auto now = std::chrono::steady_clock::now();
  if (now >= until) return 0;
  std::this_thread::sleep_for(
      std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(10)));
  return 1;
}

// Row ids as SQL's list of them: "1,2,3".
std::string IdList(const std::vector<int64_t>& row_ids) {
  std::string ids;
  for (int64_t id : row_ids) {
    if (!ids.empty()) ids += ',';
    ids += std::to_string(id);
  }
  return ids;
}

void LogUnbuildable(const std::string& event_code) {
  LOG_ERROR("RequestStorage::LoadPendingRequests::LoadRow")
      << "MakeDovazeRequest FAILED. event_code: " << event_code << ", row deleted";
}

}  // namespace

std::string DatabaseFileName(const std::string& app_key) { return "sv_" + app_key + "_05.db"; }
std::string OwnersFileName(const std::string& app_key) {
  return DatabaseFileName(app_key) + ".owners";
}
std::string DamagedFileName(const std::string& app_key) {
  return DatabaseFileName(app_key) + ".damaged";
}

std::string PendingQuery(int64_t now, int32_t limit) {
  // The back-off rule of retry_rule in SQL, with its two constants written in.
  static_assert(kAttemptsBeforeBackoff == 10 && kImmediateAttempts == 3);
  return "SELECT * FROM dovaze_events WHERE running = 0 AND  ( report_count < 10 OR  ( " +
         std::to_string(now) +
         " - last_upload_failed_time )  >  POWER(  ( report_count - 3 + 1 ) ,  2  )  )  ORDER BY "
         "priority DESC  , id ASC  , report_count DESC  LIMIT " +
         std::to_string(limit);
}

RequestStorage::RequestStorage() : now_(SystemSeconds) {}
RequestStorage::~RequestStorage() = default;

bool RequestStorage::Init(const std::string& dir, const DovazeConfig& config) {
  std::string path = JoinPath(dir, DatabaseFileName(config.app_key));
  dir_ = dir;
  app_key_ = config.app_key;
  owners_path_ = JoinPath(dir, OwnersFileName(config.app_key));
  // The slot first: the state reset must know which rows are this run's.
  ClaimSlot();
  // A damaged file is looked at twice (another installer may have replaced
  // it meanwhile), then set aside for a new one: kept, it would lose every
  // event of every later run. A busy one is live: another installer holds
  // it, and it is waited for until one deadline for the whole opening, never
  // set aside.
  open_deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kOpenBoundMs);
  for (int attempt = 0;; ++attempt) {
    Opened opened = Open(path, dir);
    if (opened == Opened::kOk) {
      sqlite3_busy_timeout(db_->getHandle(), kBusyTimeoutMs);
      return true;
    }
    db_.reset();
    if (opened == Opened::kBusy) {
      if (std::chrono::steady_clock::now() >= open_deadline_) {
        LOG_ERROR("RequestStorage::Init") << "db busy, not opened in time, path: " << dir;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kBusyRetryMs));
      --attempt;
      continue;
    }
    if (opened == Opened::kFailed || attempt == 2) return false;
    if (attempt == 1 && !SetAside(path, JoinPath(dir, DamagedFileName(config.app_key))))
      return false;
  }
}

void RequestStorage::ClaimSlot() {
  if (!owners_ || owners_->Moved()) {
    owners_.reset();
    owners_ = std::make_unique<OwnerSlots>(owners_path_);
  }
  int slot = owners_->Claim();
  held_mark_ = slot >= 0 ? kHeldBySlot + slot : kHeldUnknown;
}

bool RequestStorage::OpenedFor(const std::string& dir, const std::string& app_key) const {
  return db_ && dir == dir_ && app_key == app_key_;
}

bool RequestStorage::Resume(const std::vector<int64_t>& still_sending) {
  if (!db_ || grouped_) return false;
  // Where the file system lets an open database lose its name, the rows
  // written from here would go nowhere: a new opening finds the file.
  int moved = 0;
  if (sqlite3_file_control(db_->getHandle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
      moved)
    return false;
  damaged_ = false;
  ClaimSlot();
  // This connection made the table and has the function; a store whose
  // table went missing fails the reset's first look and is opened anew.
  return UpdateRequestState(true, still_sending);
}

RequestStorage::Opened RequestStorage::Open(const std::string& path, const std::string& dir) {
  damaged_ = false;
  busy_ = false;
  bool fresh = false;
  try {
    db_ = std::make_shared<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                                             kBusyTimeoutMs, zh::userfile::StoreVfsName());
    sqlite3_busy_handler(db_->getHandle(), &WaitForDeadline, &open_deadline_);
    // Write-ahead logging: readers do not block the writer of another
    // installer, and a commit need not flush the disk (see Durable). A new,
    // empty file holds nothing a power failure could cost, so its switch to
    // the log and its table are made without a rollback journal or a disk
    // flush (they were most of the first send of a machine under Wine).
    fresh = db_->execAndGet("PRAGMA page_count").getInt64() == 0;
    if (fresh) {
      db_->exec("PRAGMA synchronous=OFF");
      db_->exec("PRAGMA journal_mode=OFF");
    }
    db_->exec("PRAGMA journal_mode=WAL");
    if (!fresh) db_->exec("PRAGMA synchronous=NORMAL");
    durable_ = false;
  } catch (const std::exception& e) {
    LOG_ERROR("RequestStorage::Init") << "db init error:" << e.what() << ", path: " << dir;
    if (IsBusy(e)) return Opened::kBusy;
    return IsDamage(e) ? Opened::kDamaged : Opened::kFailed;
  }
  bool made = CreateTableIfNotExist();
  if (made && fresh) {
    try {
      db_->exec("PRAGMA synchronous=NORMAL");
    } catch (const std::exception& e) {
      Failed("RequestStorage::Init", e);
      made = false;
    }
  }
  if (made && UpdateRequestState()) return Opened::kOk;
  if (damaged_) return Opened::kDamaged;
  return busy_ ? Opened::kBusy : Opened::kFailed;
}

bool RequestStorage::SetAside(const std::string& path, const std::string& damaged) {
  for (const char* suffix : {"", "-wal", "-journal"}) {
    RemoveFile(damaged + suffix);
    if (PathExists(path + suffix)) {
      std::string error;
      if (!RenameFile(path + suffix, damaged + suffix, error)) {
        LOG_ERROR("RequestStorage::Init") << "damaged db not set aside:" << error;
        return false;
      }
    }
  }
  RemoveFile(path + "-shm");
  LOG_ERROR("RequestStorage::Init") << "damaged db set aside as: " << damaged;
  return true;
}

void RequestStorage::Durable(bool durable) {
  if (durable == durable_) return;
  db_->exec(durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
  durable_ = durable;
}

void RequestStorage::ReleaseOwnership() {
  if (owners_) owners_->Release();
}

void RequestStorage::BeginWrites() {
  if (!db_ || grouped_) return;
  try {
    Durable(false);
    db_->exec("BEGIN IMMEDIATE");
    grouped_ = true;
  } catch (const std::exception& e) {
    // Each write then commits on its own.
    Failed("RequestStorage::BeginWrites", e);
  }
}

void RequestStorage::EndWrites() {
  if (!grouped_) return;
  grouped_ = false;
  try {
    db_->exec("COMMIT");
  } catch (const std::exception& e) {
    Failed("RequestStorage::EndWrites", e);
    try {
      db_->exec("ROLLBACK");
    } catch (const std::exception&) {
      // Nothing left open.
    }
  }
}

void RequestStorage::Failed(const char* function, const std::exception& e) {
  if (IsDamage(e)) damaged_ = true;
  if (IsBusy(e)) busy_ = true;
  LOG_ERROR(function) << "db query error:" << e.what();
}

bool RequestStorage::CreateTableIfNotExist() {
  if (!db_) return false;
  try {
    try {
      db_->createFunction("POWER", 2, false, nullptr, &Power);
    } catch (const SQLite::Exception&) {
      // Checked below by calling it.
    }
    // One transaction for both: on a new database each commit is a write to
    // the log of its own.
    SQLite::Transaction schema(*db_, SQLite::TransactionBehavior::IMMEDIATE);
    MakeSchema();
    schema.commit();
    SQLite::Statement probe(*db_, "SELECT POWER(2, 2)");
    probe.executeStep();
    return true;
  } catch (const std::exception& e) {
    Failed("RequestStorage::CreateTableIfNotExist", e);
    return false;
  }
}

void RequestStorage::MakeSchema() {
  db_->exec(
      "CREATE TABLE IF NOT EXISTS dovaze_events(id INTEGER PRIMARY KEY "
      "AUTOINCREMENT,event_code TEXT,priority INTEGER,report_count INTEGER,event_time "
      "BIGINT,event_content BLOB,last_upload_failed_time INTEGER,running INTEGER)");
  // Loading takes the first waiting rows in priority and id order; without
  // an index every load sorts the whole backlog. An index is no column:
  // the rows read and write as before, by any client.
  db_->exec(
      "CREATE INDEX IF NOT EXISTS dovaze_events_waiting ON dovaze_events(running, priority "
      "DESC, id)");
  // The reset at each start looks only at the rows a run has touched since
  // the last one (tried, or held): a backlog that merely waits is not read
  // again at every start. Partial indexes are read and kept up by every
  // SQLite a client of this file may carry, as any other index.
  db_->exec(
      "CREATE INDEX IF NOT EXISTS dovaze_events_touched ON dovaze_events(id) WHERE "
      "report_count != 0 OR running != 0");
}

bool RequestStorage::UpdateRequestState(bool only_if_touched,
                                        const std::vector<int64_t>& still_sending) {
  if (!db_) return false;
  try {
    // Every row starts the run with zero attempts and waiting, except the
    // rows another live installer is sending right now: taking those over
    // would send them twice.
    Durable(false);
    // Uploads an earlier run of this process left going, and rows it
    // handed to this run: reset, they would be loaded and sent a second
    // time while the first is under way.
    const std::string not_sending =
        still_sending.empty() ? "" : " AND id NOT IN (" + IdList(still_sending) + ")";
    if (only_if_touched) {
      // A read, without the write lock: most runs find nothing to reset.
      SQLite::Statement touched(*db_,
                                "SELECT 1 FROM dovaze_events WHERE (report_count != 0 OR "
                                "running != 0)" +
                                    not_sending + " LIMIT 1");
      if (!touched.executeStep()) return true;
    }
    SQLite::Transaction transaction(*db_, SQLite::TransactionBehavior::IMMEDIATE);
    std::string live;
    SQLite::Statement marks(*db_, "SELECT DISTINCT running FROM dovaze_events WHERE running >= " +
                                      std::to_string(kHeldBySlot));
    while (marks.executeStep()) {
      int64_t mark = marks.getColumn(0).getInt64();
      if (mark == held_mark_ || mark - kHeldBySlot >= kOwnerSlots) continue;
      if (!owners_ || !owners_->HeldByOther(int(mark - kHeldBySlot))) continue;
      if (!live.empty()) live += ',';
      live += std::to_string(mark);
    }
    std::string reset =
        "UPDATE dovaze_events SET report_count = 0 , running = 0 WHERE (report_count != 0 OR "
        "running != 0)";
    if (!live.empty()) reset += " AND running NOT IN (" + live + ")";
    reset += not_sending;
    db_->exec(reset);
    transaction.commit();
    return true;
  } catch (const std::exception& e) {
    Failed("RequestStorage::UpdateRequestState", e);
    return false;
  }
}

bool RequestStorage::RecordRequest(const std::shared_ptr<DovazeRequest>& request, bool running,
                                   int64_t& row_id) {
  if (!db_) return false;
  try {
    SQLite::Statement insert(*db_,
                             "INSERT INTO dovaze_events (event_code, priority, report_count, "
                             "event_time, event_content, last_upload_failed_time, running) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, request->event_code);
    insert.bind(2, request->priority);
    insert.bind(3, request->report_count);
    insert.bind(4, static_cast<int64_t>(request->event_time));
    BindJson(insert, 5, request->params);
    insert.bind(6, 0);
    insert.bind(7, static_cast<int64_t>(running ? held_mark_ : 0));
    // The event must be on disk before the installer's call returns.
    Durable(true);
    // A lock SQLite does not wait for (another installer's recovery or
    // checkpoint of the log) is tried again until the busy bound, counted
    // from the first try with SQLite's own waits in it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
      try {
        insert.exec();
        break;
      } catch (const std::exception& e) {
        if (!IsBusy(e) || std::chrono::steady_clock::now() >= deadline) throw;
        insert.tryReset();
        std::this_thread::sleep_for(std::chrono::milliseconds(kBusyRetryMs));
      }
    }
    row_id = sqlite3_last_insert_rowid(db_->getHandle());
    return row_id != 0;
  } catch (const std::exception& e) {
    Failed("RequestStorage::RecordRequest", e);
    return false;
  }
}

bool RequestStorage::DeleteRequest(int64_t row_id) {
  if (!db_) return false;
  try {
    Durable(false);
    return db_->exec("DELETE FROM dovaze_events WHERE id=" + std::to_string(row_id)) == 1;
  } catch (const std::exception& e) {
    Failed("RequestStorage::DeleteRequest", e);
    return false;
  }
}

bool RequestStorage::UpdateRequest(const std::shared_ptr<DovazeRequest>& request) {
  if (!db_) return false;
  try {
    SQLite::Statement update(*db_,
                             "UPDATE dovaze_events SET event_content = ?, report_count = ?, "
                             "last_upload_failed_time = ? WHERE id=" +
                                 std::to_string(request->row_id));
    BindJson(update, 1, request->params);
    update.bind(2, request->report_count);
    update.bind(3, static_cast<int64_t>(now_()));
    Durable(false);
    update.exec();
    return true;
  } catch (const std::exception& e) {
    Failed("RequestStorage::UpdateRequest", e);
    return false;
  }
}

bool RequestStorage::UpdateFailedRequest(const std::shared_ptr<DovazeRequest>& request) {
  if (!db_) return false;
  try {
    SQLite::Statement update(*db_,
                             "UPDATE dovaze_events SET event_content = ?, report_count = ?, "
                             "last_upload_failed_time = ?, running = ? WHERE id=" +
                                 std::to_string(request->row_id));
    BindJson(update, 1, request->params);
    update.bind(2, request->report_count);
    update.bind(3, static_cast<int64_t>(now_()));
    update.bind(4, 0);
    Durable(false);
    update.exec();
    return true;
  } catch (const std::exception& e) {
    Failed("RequestStorage::UpdateFailedRequest", e);
    return false;
  }
}

bool RequestStorage::ReleaseRequests(const std::vector<int64_t>& row_ids) {
  if (!db_ || row_ids.empty()) return false;
  try {
    Durable(false);
    db_->exec("UPDATE dovaze_events SET running = 0 WHERE id IN (" + IdList(row_ids) + ")");
    return true;
  } catch (const std::exception& e) {
    Failed("RequestStorage::ReleaseRequests", e);
    return false;
  }
}

bool RequestStorage::DropUnbuildable(const DovazeRequest& request) {
  if (!db_) return false;
  LogUnbuildable(request.event_code);
  try {
    Durable(false);
    DropRow(*db_, request.row_id);
    return true;
  } catch (const std::exception& e) {
    Failed("RequestStorage::DropUnbuildable", e);
    return false;
  }
}

std::vector<std::shared_ptr<DovazeRequest>> RequestStorage::LoadPendingRequests(int32_t limit,
                                                                                Packets packets) {
  std::vector<std::shared_ptr<DovazeRequest>> loaded;
  if (!db_) return loaded;
  try {
    Durable(false);
    // Immediate: two installers loading at once wait for each other instead
    // of one failing on the upgrade from reading to writing.
    SQLite::Transaction transaction(*db_, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement select(*db_, PendingQuery(now_(), limit));
    SQLite::Statement mark(*db_, "UPDATE dovaze_events SET running=? WHERE id=?");
    while (select.executeStep()) {
      int64_t id = select.getColumn(0).getInt64();
      std::string event_code = select.getColumn(1).getString();
      std::string content = select.getColumn(5).getString();
      std::optional<EventParams> params = JsonToParams(content);
      if (!params) {
        LOG_ERROR("RequestStorage::LoadPendingRequests::LoadRow")
            << "bad event_content, row deleted. event_code: " << event_code;
        DropRow(*db_, id);
        continue;
      }
      Bytes packet;
      int64_t packet_time_ms = 0;
      if (packets == Packets::kByUploader) {
        packet_time_ms = PacketTimeNow();
      } else if (!BuildPacket(event_code, *params, packet)) {
        LogUnbuildable(event_code);
        DropRow(*db_, id);
        continue;
      }
      auto request = DovazeRequest::Create(event_code, std::move(packet), std::move(*params));
      request->packet_time_ms = packet_time_ms;
      request->row_id = id;
      request->priority = select.getColumn(2).getInt();
      request->report_count = select.getColumn(3).getInt();
      request->event_time = select.getColumn(4).getInt64();
      request->loaded = true;
      loaded.push_back(request);
      mark.bind(1, static_cast<int64_t>(held_mark_));
      mark.bind(2, static_cast<int64_t>(id));
      mark.exec();
      mark.reset();
    }
    transaction.commit();
  } catch (const std::exception& e) {
    LOG_ERROR("RequestStorage::LoadPendingRequests") << "LoadPendingRequests db error:" << e.what();
    // The rollback undid their running marks: sending them now would let the
    // next load pick the same rows again.
    loaded.clear();
  }
  return loaded;
}

}  // namespace dovaze
