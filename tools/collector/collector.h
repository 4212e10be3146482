#pragma once
// The local collection service: accepts framed report requests, keeps each
// received event in its store and/or as one JSON line, and answers as its
// fault plan says.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "fault_plan.h"
#include "listener.h"
#include "store.h"

namespace collector {

struct Options {
  std::string host = "127.0.0.1";
  int port = 0;
  std::string out_path = "zh_collector_events.jsonl";
  bool write_out = true;  // off with a store and no --out
  std::string store;      // SQLite file or postgresql:// address; none when empty
  std::string port_file;
  bool listen = true;
  int hang_ms = 10000;
  int trickle_ms = 20000;              // how long a trickled answer lasts in all
  int trickle_gap_ms = 250;            // pause between its bytes
  int flood_ms = 20000;                // a flood ends after this long...
  long long flood_bytes = 64ll << 20;  // ...or after this many bytes
  std::string while_exists;
  bool quiet = false;  // no JSON lines on standard output
  FaultPlan faults;
};

class Collector {
 public:
  explicit Collector(Options options) : options_(std::move(options)) {}
  // Binds (and listens unless told not to) and reports the port; false with
  // a message on standard error when it cannot.
  bool Open();
  // Serves until the process is ended.
  void Serve();
  int port() const { return port_; }

 private:
  void Handle(Socket connection, int number);
  // A connection for a thread that is free, or a new thread when none is.
  void Dispatch(Socket connection, int number);
  void Work();
  void Record(const std::string& line);
  // Whether log_id was kept before; keeps it now when `taken`.
  bool SeenBefore(const std::string& log_id, bool taken);
  void LoadSeen();

  Options options_;
  Socket listener_ = kNoSocket;
  int port_ = 0;
  std::atomic<int> accepted_{0};
  std::mutex work_mutex_;
  std::condition_variable work_ready_;
  std::deque<std::pair<Socket, int>> work_;
  size_t idle_ = 0;  // threads waiting for a connection
  std::mutex out_mutex_;
  FILE* out_ = nullptr;
  std::unique_ptr<EventStore> store_;
  std::set<std::string> seen_;  // log_ids kept, this run or in the output file
};

}  // namespace collector
