#include "report/storage/request_storage.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>

#include "files/user_file.h"
#include "report/base/path_join.h"
#include "report/client_log/log.h"
#include "report/storage/event_json.h"
#include "report/wire/client_packet.h"

namespace dovaze {

namespace {

void Power(sqlite3_context* context, int, sqlite3_value** args) {
  sqlite3_result_double(context,
                        std::pow(sqlite3_value_double(args[0]), sqlite3_value_double(args[1])));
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

void LogQueryError(const char* function, const std::exception& e) {
  LOG_ERROR(function) << "db query error:" << e.what();
}

// A row whose parameters are no JSON object of strings can never be sent
// again; it is deleted so that it does not hold a loading slot forever.
void DropUnreadableRow(SQLite::Database& db, int64_t id, const std::string& event_code) {
  LOG_ERROR("RequestStorage::LoadPendingRequests::LoadRow")
      << "bad event_content, row deleted. event_code: " << event_code;
  SQLite::Statement drop(db, "DELETE FROM dovaze_events WHERE id=?");
  drop.bind(1, static_cast<int64_t>(id));
  drop.exec();
}

}  // namespace

std::string DatabaseFileName(const std::string& app_key) { return "sv_" + app_key + "_05.db"; }

std::string PendingQuery(int64_t now, int32_t limit) {
  std::string condition = std::string(" ( ") + std::to_string(now) + " - " +
                          "last_upload_failed_time" + " ) " + " > " + " POWER( " + " ( " +
                          "report_count" + " - " + std::to_string(kImmediateAttempts) + " + 1 )" +
                          " , " + " 2 " + " ) ";
  return "SELECT * FROM dovaze_events WHERE running = 0 AND  ( report_count < " +
         std::to_string(kAttemptsBeforeBackoff) + " OR " + condition +
         " )  ORDER BY priority DESC  , id ASC  , report_count DESC  LIMIT " +
         std::to_string(limit);
}

RequestStorage::RequestStorage() : now_(SystemSeconds) {}
RequestStorage::~RequestStorage() = default;

bool RequestStorage::Init(const std::string& dir, const DovazeConfig& config) {
  std::string path = JoinPath(dir, DatabaseFileName(config.app_key));
  try {
    db_ = std::make_shared<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 0,
                                             zh::userfile::StoreVfsName());
  } catch (const std::exception& e) {
    db_.reset();
    LOG_ERROR("RequestStorage::Init") << "db init error:" << e.what() << ", path: " << dir;
    return false;
  }
  return CreateTableIfNotExist() && UpdateRequestState();
}

bool RequestStorage::CreateTableIfNotExist() {
  if (!db_) return false;
  try {
    try {
      db_->createFunction("POWER", 2, false, nullptr, &Power);
    } catch (const SQLite::Exception&) {
      // Checked below by calling it.
    }
    db_->exec(
        "CREATE TABLE IF NOT EXISTS dovaze_events(id INTEGER PRIMARY KEY "
        "AUTOINCREMENT,event_code TEXT,priority INTEGER,report_count INTEGER,event_time "
        "BIGINT,event_content BLOB,last_upload_failed_time INTEGER,running INTEGER)");
    SQLite::Statement probe(*db_, "SELECT POWER(2, 2)");
    probe.executeStep();
    return true;
  } catch (const std::exception& e) {
    LogQueryError("RequestStorage::CreateTableIfNotExist", e);
    return false;
  }
}

bool RequestStorage::UpdateRequestState() {
  if (!db_) return false;
  try {
    db_->exec("UPDATE dovaze_events SET report_count = 0 , running = 0");
    return true;
  } catch (const std::exception& e) {
    LogQueryError("RequestStorage::UpdateRequestState", e);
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
    insert.bind(7, running ? 1 : 0);
    insert.exec();
    SQLite::Statement last(*db_, "SELECT last_insert_rowid()");
    if (!last.executeStep()) return false;
    row_id = last.getColumn(0).getInt64();
    return true;
  } catch (const std::exception& e) {
    LogQueryError("RequestStorage::RecordRequest", e);
    return false;
  }
}

bool RequestStorage::DeleteRequest(int64_t row_id) {
  if (!db_) return false;
  try {
    return db_->exec("DELETE FROM dovaze_events WHERE id=" + std::to_string(row_id)) == 1;
  } catch (const std::exception& e) {
    LogQueryError("RequestStorage::DeleteRequest", e);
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
    update.exec();
    return true;
  } catch (const std::exception& e) {
    LogQueryError("RequestStorage::UpdateRequest", e);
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
    update.exec();
    return true;
  } catch (const std::exception& e) {
    LogQueryError("RequestStorage::UpdateFailedRequest", e);
    return false;
  }
}

std::vector<std::shared_ptr<DovazeRequest>> RequestStorage::LoadPendingRequests(int32_t limit) {
  std::vector<std::shared_ptr<DovazeRequest>> loaded;
  if (!db_) return loaded;
  try {
    SQLite::Transaction transaction(*db_);
    SQLite::Statement select(*db_, PendingQuery(now_(), limit));
    while (select.executeStep()) {
      int64_t id = select.getColumn(0).getInt64();
      std::string event_code = select.getColumn(1).getString();
      std::string content = select.getColumn(5).getString();
      std::optional<EventParams> params = JsonToParams(content);
      if (!params) {
        DropUnreadableRow(*db_, id, event_code);
        continue;
      }
      Bytes packet;
      if (!BuildPacket(event_code, *params, packet)) {
        LOG_ERROR("RequestStorage::LoadPendingRequests::LoadRow")
            << "MakeDovazeRequest FAILED. event_code: " << event_code;
        continue;
      }
      auto request = DovazeRequest::Create(event_code, std::move(packet), std::move(*params));
      request->row_id = id;
      request->priority = select.getColumn(2).getInt();
      request->report_count = select.getColumn(3).getInt();
      request->event_time = select.getColumn(4).getInt64();
      loaded.push_back(request);
      SQLite::Statement mark(*db_, "UPDATE dovaze_events SET running=1 WHERE id=?");
      mark.bind(1, static_cast<int64_t>(id));
      mark.exec();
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
