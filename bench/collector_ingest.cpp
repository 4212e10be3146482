// The collector's ingest into its store, beside floors from the same run:
//  - SQLite: many concurrent clients uploading to zh_collector --store FILE,
//    each waiting for its answer, against the same frames decoded and put
//    into the same store code (same file settings, same durability: a commit
//    synced before each answer) by as many threads, with no sockets.
//  - PostgreSQL: the clients spread over three collectors on one server,
//    against the same inserts made directly by three in-process stores on
//    that server (tests/pg/pg.sh runs it).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core_bench_support.h"
#include "report/client/dovaze_client.h"
#include "report/service/service_side.h"
#include "report/upload/uploader.h"
#include "report/wire/client_packet.h"
#include "store.h"

// Four benchmarks in two pairs, each built the same way: make all frames first, run them through
// 64 client threads in RunClients, then let Finish compare the row count and the failures with the
// number of frames. The measured runs pass each frame through Upload to spawned zh_collector
// processes, while the floors pass it through PutDecoded into stores opened in this process. Only
// the time RunClients returns is reported, so starting processes, opening stores and counting rows
// stay outside the figure. The PostgreSQL runs share one server and one events table, so EmptyPg
// has to clear it before each of them.
extern char** environ;

namespace {

// Together 64 * 150 = 9600 frames a run, each carrying one event, so 9600 rows are expected.
constexpr int kClients = 64;
constexpr int kPerClient = 150;

// The process id and a running counter keep folders of parallel programs and repeated runs apart.
// A folder left under the same name is emptied first, so a run starts without old rows. The
// counter is a plain int, so call this from one thread only.
std::filesystem::path Scratch(const std::string& name) {
  static int counter = 0;
  auto p = std::filesystem::temp_directory_path() /
           ("zh-ingest-bench-" + std::to_string(getpid()) + "-" + name + std::to_string(counter++));
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p;
}

// What an installer sends: the default fields and a few of the script's own.
std::vector<dovaze::Bytes> Frames(int count) {
  std::vector<dovaze::Bytes> frames(static_cast<size_t>(count));
  const long long now = collector::NowMs();
  for (int i = 0; i < count; ++i) {
    // The timestamp grows by one per frame, so no two frames of a set carry the same fields,
    // although A3 repeats after 97 frames and time_consume after 500.
    dovaze::EventParams p = {{"A3", "bench" + std::to_string(i % 97)},
                             {"time_stamp", std::to_string(now + i)},
                             {"time_consume", std::to_string(1000 + i % 500)},
                             {"os_ver", "100190"},
                             {"zarazi_version", "3.2.1"},
                             {"dev_edition", "0"},
                             {"oversea", "0"},
                             {"step", "copy_files"},
                             {"channel", "bench"}};
    auto params = dovaze::BuildEventParams("install_step", p, now + i);
    // A frame that cannot be built keeps its slot, empty, so the number of events Finish expects
    // does not shrink with it.
    if (!dovaze::BuildPacket("install_step", params, frames[size_t(i)])) frames[size_t(i)].clear();
  }
  return frames;
}

// Owns one zh_collector process: the constructor starts it and waits for its port, the destructor
// ends it.
class Collector {
 public:
  Collector(const std::filesystem::path& dir, const std::string& store, int n) {
    char exe[PATH_MAX] = {};
    // readlink adds no terminating zero and returns -1 on failure, hence the explicit length.
    // Going up twice from the program, as in build/bench/x to build, gives the folder that holds
    // tools/collector.
    ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string binary = std::filesystem::path(std::string(exe, len > 0 ? size_t(len) : 0))
                             .parent_path()
                             .parent_path() /
                         "tools/collector/zh_collector";
    std::string port_file = (dir / ("port" + std::to_string(n))).string();
    // Port 0 lets the system pick a free port, which is then read back from the port file. The
    // number n keeps the files of several collectors in one folder apart.
    std::vector<std::string> args = {binary, "--listen",    "127.0.0.1:0", "--store",
                                     store,  "--port-file", port_file,     "--quiet"};
    std::vector<char*> raw;
    // These pointers refer into the strings of args, so args must stay unchanged until the spawn
    // below.
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    if (posix_spawn(&pid_, raw[0], nullptr, nullptr, raw.data(), environ) != 0) pid_ = 0;
    // Waits at most about 4000 * 5 ms = 20 s. While the file is missing or empty the read fails
    // and leaves port_ at 0, which callers take as not started.
    for (int i = 0; pid_ && i < 4000 && port_ == 0; ++i) {
      std::ifstream in(port_file);
      if (!(in >> port_)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~Collector() {
    if (pid_) {
      kill(pid_, SIGTERM);
      // Waiting for the exit means that once the destructor returns, the process no longer holds
      // the store, and no zombie is left.
      waitpid(pid_, nullptr, 0);
    }
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
};

// A PostgreSQL server for the whole program, stopped at its end.
struct PgServer {
  std::filesystem::path dir;
  // Empty when the start script gave no address; EmptyPg tests for that.
  std::string url;
  PgServer() {
    dir = Scratch("pg") / "server";
    std::string cmd = std::string(ZH_SOURCE_DIR) + "/tests/pg/pg.sh start " + dir.string();
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char line[512] = {};
      // Only the first line the script prints is taken as the address; its trailing newline and
      // spaces are cut off below.
      if (std::fgets(line, sizeof line, p)) url = line;
      pclose(p);
    }
    while (!url.empty() && (url.back() == '\n' || url.back() == ' ')) url.pop_back();
  }
  ~PgServer() {
    std::string cmd = std::string(ZH_SOURCE_DIR) + "/tests/pg/pg.sh stop " + dir.string();
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "stopping PostgreSQL failed\n");
    // dir is the "server" folder inside the scratch folder, so the parent is removed to take both
    // away.
    std::filesystem::remove_all(dir.parent_path());
  }
  static PgServer& Get() {
    // Started at first use, so a run filtered to the SQLite benchmarks starts no server; destroyed
    // at normal program exit.
    static PgServer server;
    return server;
  }
};

// Runs `work(client, frame)` for every client's frames at once; seconds taken.
template <typename Work>
double RunClients(const std::vector<dovaze::Bytes>& frames, Work work) {
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < kClients; ++c)
    threads.emplace_back([&, c] {
      // Client c takes every 64th frame: client 3 sends frames 3, 67, 131 and so on. The shares
      // are disjoint and the frames are only read, so no lock is needed, and a client starts its
      // next frame only when work has returned.
      for (int i = c; i < int(frames.size()); i += kClients) work(c, frames[size_t(i)]);
    });
  for (auto& t : threads) t.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool Upload(int port, const dovaze::Bytes& frame) {
  dovaze::TcpUploader uploader;
  dovaze::Bytes response;
  // Starts at a value that is not success; a frame counts only when the exchange worked, the
  // answer could be read and its code is 0.
  int code = -1;
  return uploader.Upload("127.0.0.1", port, frame, response, dovaze::LimitsFor(true)) &&
         dovaze::ReadResultCode(response, code) && code == 0;
}

// The floor's counterpart of Upload: the frame is decoded and stored on the calling thread. Rows
// that did not arrive despite a kStored result would show in the count Finish checks.
bool PutDecoded(collector::EventStore& store, const dovaze::Bytes& frame) {
  dovaze::DecodedRequest decoded;
  if (!dovaze::DecodeRequestFrame(frame, decoded)) return false;
  std::vector<collector::StoredEvent> events;
  const long long now = collector::NowMs();
  for (const auto& e : decoded.events)
    events.push_back(collector::EventFromWire(decoded.app_key, e.event_code, e.params, now));
  int duplicates = 0;
  std::string error;
  return store.Put(events, duplicates, error) == collector::PutResult::kStored;
}

long long Rows(collector::EventStore& store) {
  // Stays -1 when the query delivers no row, which can never equal the number of events, so Finish
  // reports the run as failed.
  long long n = -1;
  std::string error;
  store.Query(
      "SELECT COUNT(*) FROM events", {},
      [&](const std::vector<std::string>& row) { n = std::stoll(row[0]); }, error);
  return n;
}

void Finish(benchmark::State& state, double seconds, long long events, long long stored,
            int failed) {
  state.SetIterationTime(seconds);
  state.counters["events/s"] = double(events) / seconds;
  // A run with lost or surplus rows is marked as an error, and RatioReporter then leaves its
  // figure out. Otherwise 9600 events in 4 s give 2400 events/s.
  if (failed || stored != events)
    state.SkipWithError(("not every event was stored once: " + std::to_string(failed) +
                         " failed, " + std::to_string(stored) + " rows")
                            .c_str());
}

void BM_SqliteIngest(benchmark::State& state) {
  for (auto _ : state) {
    auto frames = Frames(kClients * kPerClient);
    auto dir = Scratch("sqlite");
    std::string db = (dir / "events.db").string();
    std::atomic<int> failed{0};
    double seconds = 0;
    {
      // The inner block ends the collector before the database is opened for counting, so the
      // count is taken after that process has exited.
      Collector collector(dir, db, 0);
      if (!collector.port()) {
        state.SkipWithError("the collector did not start");
        return;
      }
      seconds = RunClients(frames, [&](int, const dovaze::Bytes& f) {
        if (!Upload(collector.port(), f)) ++failed;
      });
    }
    std::string error;
    auto store = collector::EventStore::Open(db, error);
    Finish(state, seconds, static_cast<long long>(frames.size()), store ? Rows(*store) : -1,
           failed);
    // Closes the database before its folder is deleted.
    store.reset();
    std::filesystem::remove_all(dir);
  }
}
// Manual time makes the library use what Finish sets instead of the whole loop body. One iteration
// means one full ingest; repetitions come from main.
BENCHMARK(BM_SqliteIngest)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SqliteIngestFloor(benchmark::State& state) {
  for (auto _ : state) {
    auto frames = Frames(kClients * kPerClient);
    auto dir = Scratch("sqlite-floor");
    std::string error;
    auto store = collector::EventStore::Open((dir / "events.db").string(), error);
    if (!store) {
      state.SkipWithError(error.c_str());
      return;
    }
    std::atomic<int> failed{0};
    // All 64 threads put into this one store object, as the clients above all upload to one
    // collector.
    double seconds = RunClients(frames, [&](int, const dovaze::Bytes& f) {
      if (!PutDecoded(*store, f)) ++failed;
    });
    Finish(state, seconds, static_cast<long long>(frames.size()), Rows(*store), failed);
    store.reset();
    std::filesystem::remove_all(dir);
  }
}
BENCHMARK(BM_SqliteIngestFloor)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// An empty store on the shared server, for each run.
std::unique_ptr<collector::EventStore> EmptyPg(benchmark::State& state) {
  // The first call starts the server, outside any measured time.
  const std::string& url = PgServer::Get().url;
  std::string error;
  auto store = url.empty() ? nullptr : collector::EventStore::Open(url, error);
  if (!store) {
    state.SkipWithError(("PostgreSQL: " + error).c_str());
    return nullptr;
  }
  store->Query(
      "TRUNCATE events", {}, [](const auto&) {}, error);
  // The rows of ingest_counts are kept and only their values go back to zero, unlike events, which
  // is emptied.
  store->Query(
      "UPDATE ingest_counts SET value = 0", {}, [](const auto&) {}, error);
  return store;
}

void BM_PostgresIngest3(benchmark::State& state) {
  for (auto _ : state) {
    // Clears the table before the collectors start and stays open to count the rows all three have
    // written.
    auto reader = EmptyPg(state);
    if (!reader) return;
    auto frames = Frames(kClients * kPerClient);
    auto dir = Scratch("pg-collectors");
    std::atomic<int> failed{0};
    double seconds = 0;
    {
      std::vector<std::unique_ptr<Collector>> collectors;
      for (int i = 0; i < 3; ++i)
        collectors.push_back(std::make_unique<Collector>(dir, PgServer::Get().url, i));
      for (auto& c : collectors)
        if (!c->port()) {
          state.SkipWithError("a collector did not start");
          return;
        }
      seconds = RunClients(frames, [&](int client, const dovaze::Bytes& f) {
        // Clients are dealt out by remainder: 22 go to the first collector and 21 to each of the
        // others.
        if (!Upload(collectors[size_t(client % 3)]->port(), f)) ++failed;
      });
    }
    Finish(state, seconds, static_cast<long long>(frames.size()), Rows(*reader), failed);
    std::filesystem::remove_all(dir);
  }
}
BENCHMARK(BM_PostgresIngest3)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PostgresIngest3Floor(benchmark::State& state) {
  for (auto _ : state) {
    auto reader = EmptyPg(state);
    if (!reader) return;
    auto frames = Frames(kClients * kPerClient);
    std::vector<std::unique_ptr<collector::EventStore>> stores;
    std::string error;
    for (int i = 0; i < 3; ++i)
      stores.push_back(collector::EventStore::Open(PgServer::Get().url, error));
    std::atomic<int> failed{0};
    double seconds = RunClients(frames, [&](int client, const dovaze::Bytes& f) {
      // The same split by client % 3 as in the measured run, so each store serves as many threads
      // as its collector serves clients.
      if (!PutDecoded(*stores[size_t(client % 3)], f)) ++failed;
    });
    Finish(state, seconds, static_cast<long long>(frames.size()), Rows(*reader), failed);
  }
}
BENCHMARK(BM_PostgresIngest3Floor)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// With 3 repetitions by default, medians are compared. For SQLite, 800 events/s against a floor of
// 1000 just meets 0.8; the goal of 0 prints the PostgreSQL ratio without judging it. A missed goal
// is only marked in the output, while a missing figure makes the exit status 1.
int main(int argc, char** argv) {
  return core_bench::RunWithRatios(
      argc, argv,
      {{"BM_SqliteIngest", "BM_SqliteIngestFloor", "SQLite ingest, events/s", "events/s", 0.8},
       {"BM_PostgresIngest3", "BM_PostgresIngest3Floor", "PostgreSQL ingest, 3 collectors",
        "events/s", 0}},
      3);
}
