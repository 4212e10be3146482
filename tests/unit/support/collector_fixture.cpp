/*
 * Gives a test its own directory and a collector process that writes there. The constructor starts
 * the process and polls a file for the port it chose; until one is read port_ stays 0 and ok() is
 * false. Events() parses the output file afresh on each call, so a test may call it repeatedly
 * while the service runs.
 */
#include "collector_fixture.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

namespace testing_collector {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  auto base = fs::temp_directory_path();
  for (;;) {
    auto candidate = base / ("zhcore-" + std::to_string(rd()) + "-" + std::to_string(++counter));
    std::error_code ec;
    // True only when this call made the directory; a name already taken gives false and another is
    // tried.
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate.string();
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken permissions away, which would block the removal. Errors go to ec because
  // a destructor must not throw.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string TempDir::File(const std::string& name) const {
  return (fs::path(path_) / name).string();
}

CollectorProcess::CollectorProcess(std::vector<std::string> args) {
  std::string binary = CollectorBinary();
  if (binary.empty()) return;
  std::string port_file = dir_.File("port");
  // Port 0 lets the system pick a free port, so parallel tests don't collide; the port file
  // reports which one.
  std::vector<std::string> argv = {binary,
                                   "--listen",
                                   "127.0.0.1:0",
                                   "--port-file",
                                   port_file,
                                   "--out",
                                   dir_.File("events.jsonl"),
                                   "--quiet"};
  argv.insert(argv.end(), args.begin(), args.end());
  process_ = SpawnCollector(argv);
  if (!process_) return;
  // Up to 4000 sleeps of 5 ms, about 20 seconds. A missing or still empty file fails the read and
  // is tried again.
  for (int waited = 0; waited < 20000 && port_ == 0; waited += 5) {
    std::ifstream in(port_file);
    int port = 0;
    if (in >> port)
      port_ = port;
    else
      SleepMs(5);
  }
}

CollectorProcess::~CollectorProcess() {
  // Runs before dir_ is destroyed, so the directory is removed after the process was told to end.
  if (process_) EndCollector(process_);
  std::error_code ec;
  fs::remove(dir_.File("alive"), ec);
}

std::vector<Received> CollectorProcess::Events() const {
  std::vector<Received> events;
  std::ifstream in(dir_.File("events.jsonl"));
  std::string line;
  while (std::getline(in, line)) {
    // Parsing without exceptions: a line still being written comes back discarded and is skipped.
    auto doc = nlohmann::json::parse(line, nullptr, false);
    if (doc.is_discarded()) continue;
    Received r;
    r.request = doc.value("request", 0);
    r.fault = doc.value("fault", "");
    r.event_code = doc.value("event_code", "");
    for (auto& [k, v] : doc["params"].items()) r.params[k] = v.get<std::string>();
    events.push_back(std::move(r));
  }
  return events;
}

std::map<std::string, int> CountByLogId(const std::vector<Received>& events) {
  std::map<std::string, int> counts;
  for (const auto& e : events) {
    auto it = e.params.find("log_id");
    // Events without a log_id are counted under the empty key: "a", "a" and one without give {"":
    // 1, "a": 2}.
    ++counts[it == e.params.end() ? std::string() : it->second];
  }
  return counts;
}

}  // namespace testing_collector
