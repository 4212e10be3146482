// The floor of one SendDataReport cycle under Wine: only what a cycle must do,
// with the same compiler and the same SQLite build as the plug-in.
//   up:   open the report database, insert one row of about 1 KiB, send one
//         frame of about 1 KiB to the local service and read its answer,
//         delete the row, close.
//   down: open the database, insert one row, meet a refused connect, keep the
//         row, close.
//   backlog: the same database kept open, each cycle inserting one row and
//         then delivering as many rows as the plug-in delivered a call at that
//         size (given): its own row and the first waiting ones, in the order
//         and by the index the plug-in's store loads them, each built from its
//         stored fields, sent, answered and deleted. A cycle lasts at least the
//         send cycle's prescribed 10 ms pause.
// Each cycle's QueryPerformanceCounter ticks go to the output file as
// "floor <ticks>" lines after a "frequency <f>" line, as the benchmark
// installer writes its own.
// Usage: send_floor.exe up|down <database> <count> <output>
//        send_floor.exe backlog <database> <count> <output> <rows a cycle>
//        send_floor.exe fill <database> <rows>    (waiting rows, one commit)
//        send_floor.exe count <database>          (prints the rows stored)
#include <windows.h>
#include <winsock2.h>
#include <sqlite3.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "build_settings.h"
#include "report/client/dovaze_client.h"
#include "report/storage/event_json.h"
#include "report/wire/client_packet.h"

namespace {

const char kCreate[] =
    "CREATE TABLE IF NOT EXISTS dovaze_events(id INTEGER PRIMARY KEY AUTOINCREMENT,event_code "
    "TEXT,priority INTEGER,report_count INTEGER,event_time BIGINT,event_content BLOB,"
    "last_upload_failed_time INTEGER,running INTEGER)";
const char kWaitingIndex[] =
    "CREATE INDEX IF NOT EXISTS dovaze_events_waiting ON dovaze_events(running, priority DESC, "
    "id)";
const char kInsert[] =
    "INSERT INTO dovaze_events (event_code, priority, report_count, event_time, event_content, "
    "last_upload_failed_time, running) VALUES (?, ?, ?, ?, ?, ?, ?)";

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "send_floor: %s\n", what);
  std::exit(1);
}

// About twenty report fields of varied text: about 1 KiB of JSON.
dovaze::EventParams Fields() {
  dovaze::EventParams p;
  uint32_t seed = 1;
  for (int i = 0; i < 20; ++i) {
    std::string v;
    for (int k = 0; k < 36; ++k) {
      seed = seed * 1103515245 + 12345;
      v.push_back(
          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"[(seed >> 16) % 62]);
    }
    p["field_" + std::to_string(i)] = v;
  }
  return p;
}

sqlite3_int64 InsertRow(sqlite3* db, const std::string& json, bool running) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr) != SQLITE_OK) Fail("prepare insert");
  sqlite3_bind_text(st, 1, "bench_event", -1, SQLITE_STATIC);
  sqlite3_bind_int(st, 2, 0);
  sqlite3_bind_int(st, 3, 0);
  sqlite3_bind_int64(st, 4, 1700000000000LL);
  sqlite3_bind_blob(st, 5, json.data(), int(json.size()), SQLITE_STATIC);
  sqlite3_bind_int(st, 6, 0);
  sqlite3_bind_int(st, 7, running ? 1 : 0);
  if (sqlite3_step(st) != SQLITE_DONE) Fail("insert");
  sqlite3_finalize(st);
  return sqlite3_last_insert_rowid(db);
}

// True when the service took the frame and closed after its answer.
bool Exchange(const std::string& frame, bool expect_refused) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) Fail("socket");
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(zh::settings::kCollectPort);
  inet_pton(AF_INET, zh::settings::kCollectHost, &to.sin_addr);
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  if (ok && !expect_refused) {
    ok = send(s, frame.data(), int(frame.size()), 0) == int(frame.size());
    shutdown(s, SD_SEND);
    char buf[4096];
    int got = 0, total = 0;
    while ((got = recv(s, buf, sizeof buf, 0)) > 0) total += got;
    ok = ok && got == 0 && total > 0;
  }
  closesocket(s);
  return ok;
}

}  // namespace

sqlite3* OpenDb(const char* path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != 0)
    Fail("open");
  if (sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr) != SQLITE_OK) Fail("create table");
  return db;
}

int Fill(const char* path, int rows, const std::string& json) {
  sqlite3* db = OpenDb(path);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (int i = 0; i < rows; ++i) InsertRow(db, json, false);
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) Fail("commit");
  sqlite3_close(db);
  return 0;
}

int Count(const char* path) {
  sqlite3* db = OpenDb(path);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM dovaze_events", -1, &st, nullptr);
  if (sqlite3_step(st) != SQLITE_ROW) Fail("count");
  std::printf("%lld\n", static_cast<long long>(sqlite3_column_int64(st, 0)));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return 0;
}

// One cycle of the backlog floor: its own row, then up to `rows` - 1 waiting
// ones, each built, sent and deleted.
void BacklogCycle(sqlite3* db, const std::string& json, int rows) {
  const sqlite3_int64 own = InsertRow(db, json, true);
  std::vector<std::pair<sqlite3_int64, std::string>> picked;
  // The own row first, then the first waiting ones in the loading order.
  for (const char* query :
       {"SELECT id, event_code, event_content FROM dovaze_events WHERE id = ?",
        "SELECT id, event_code, event_content FROM dovaze_events WHERE running = 0 ORDER BY "
        "priority DESC, id ASC LIMIT ?"}) {
    sqlite3_stmt* pick = nullptr;
    if (sqlite3_prepare_v2(db, query, -1, &pick, nullptr) != SQLITE_OK) Fail("prepare select");
    sqlite3_bind_int64(pick, 1, picked.empty() ? own : sqlite3_int64(rows - 1));
    while (sqlite3_step(pick) == SQLITE_ROW) {
      const char* code = reinterpret_cast<const char*>(sqlite3_column_text(pick, 1));
      const char* text = static_cast<const char*>(sqlite3_column_blob(pick, 2));
      std::string content(text ? text : "", size_t(sqlite3_column_bytes(pick, 2)));
      auto params = dovaze::JsonToParams(content);
      dovaze::Bytes frame;
      if (!params || !dovaze::BuildPacket(code ? code : "", *params, frame)) Fail("stored row");
      picked.emplace_back(sqlite3_column_int64(pick, 0), std::string(frame.begin(), frame.end()));
    }
    sqlite3_finalize(pick);
  }
  for (auto& [id, frame] : picked) {
    if (!Exchange(frame, false)) Fail("the service did not answer");
    std::string del = "DELETE FROM dovaze_events WHERE id=" + std::to_string(id);
    if (sqlite3_exec(db, del.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail("delete");
  }
}

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "fill") == 0) {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    return Fill(argv[2], std::atoi(argv[3]),
                dovaze::ParamsToJson(dovaze::BuildEventParams("bench_event", Fields(), 0)));
  }
  if (argc == 3 && std::strcmp(argv[1], "count") == 0) return Count(argv[2]);
  const bool backlog = argc == 6 && std::strcmp(argv[1], "backlog") == 0;
  if (argc != 5 && !backlog)
    Fail("usage: send_floor.exe up|down|backlog <database> <count> <output>");
  const bool up = std::strcmp(argv[1], "up") == 0;
  const char* path = argv[2];
  const int count = std::atoi(argv[3]);
  std::FILE* out = std::fopen(argv[4], "w");
  if (!out) Fail("cannot write the output file");

  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) Fail("WSAStartup");
  auto params = dovaze::BuildEventParams("bench_event", Fields(), 0);
  const std::string json = dovaze::ParamsToJson(params);
  dovaze::Bytes frame;
  if (!dovaze::BuildPacket("bench_event", params, frame)) Fail("BuildPacket");
  {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != 0)
      Fail("open");
    if (sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr) != SQLITE_OK) Fail("create table");
    sqlite3_close(db);
  }
  std::fprintf(stderr, "send_floor %s: row %u B, frame %u B\n", argv[1], unsigned(json.size()),
               unsigned(frame.size()));

  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  std::fprintf(out, "frequency %lld\n", static_cast<long long>(freq.QuadPart));
  if (backlog) {
    const int rows = std::max(1, std::atoi(argv[5]));
    sqlite3* db = OpenDb(path);
    if (sqlite3_exec(db, kWaitingIndex, nullptr, nullptr, nullptr) != SQLITE_OK) Fail("index");
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
      QueryPerformanceCounter(&t0);
      BacklogCycle(db, json, rows);
      QueryPerformanceCounter(&t1);
      const long long pause = freq.QuadPart / 100;  // the prescribed 10 ms
      std::fprintf(out, "floor %lld\n",
                   std::max(pause, static_cast<long long>(t1.QuadPart - t0.QuadPart)));
    }
    sqlite3_close(db);
    std::fclose(out);
    WSACleanup();
    return 0;
  }
  for (int i = 0; i < count; ++i) {
    QueryPerformanceCounter(&t0);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != 0)
      Fail("open");
    sqlite3_int64 id = InsertRow(db, json, up);
    bool delivered = Exchange(frame, !up);
    if (up) {
      if (!delivered) Fail("the service did not answer");
      std::string del = "DELETE FROM dovaze_events WHERE id=" + std::to_string(id);
      if (sqlite3_exec(db, del.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail("delete");
    } else if (delivered) {
      Fail("the service is up: expected a refused connect");
    }
    sqlite3_close(db);
    QueryPerformanceCounter(&t1);
    std::fprintf(out, "floor %lld\n", static_cast<long long>(t1.QuadPart - t0.QuadPart));
  }
  std::fclose(out);
  WSACleanup();
  return 0;
}
