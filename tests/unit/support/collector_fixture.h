#pragma once
// Runs the local collection service for one test on a port of its own and
// reads back what it received.
#include <map>
#include <string>
#include <vector>

namespace testing_collector {

struct Received {
  int request = 0;
  std::string fault;
  std::string event_code;
  std::map<std::string, std::string> params;
};

// A fresh directory under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

class CollectorProcess {
 public:
  // Extra arguments such as "--fault", "refuse@1".
  explicit CollectorProcess(std::vector<std::string> args = {});
  ~CollectorProcess();
  CollectorProcess(const CollectorProcess&) = delete;
  CollectorProcess& operator=(const CollectorProcess&) = delete;

  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  std::vector<Received> Events() const;

 private:
  TempDir dir_;
  int port_ = 0;
  long long process_ = 0;
};

// Path of the native collector ("" when unknown).
std::string CollectorBinary();
// Occurrences of each log_id among the received events.
std::map<std::string, int> CountByLogId(const std::vector<Received>& events);

// Platform part.
long long SpawnCollector(const std::vector<std::string>& argv);
void EndCollector(long long process);
void SleepMs(int ms);

}  // namespace testing_collector
