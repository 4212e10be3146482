#pragma once
// Which misbehaviour the service shows for which request number.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace collector {

enum class Fault { kNone, kRefuse, kClose, kGarbage, kHang, kDrop, kTrickle, kFlood, kStall };

const char* FaultName(Fault fault);
std::optional<Fault> FaultFromName(std::string_view name);

class FaultPlan {
 public:
  // "MODE" for every request, or "MODE@N,M,A-B" for the given request
  // numbers (1-based, in order of accepted connections). False on bad text.
  bool Add(std::string_view spec);
  Fault For(int request_number) const;

 private:
  std::optional<Fault> all_;
  std::map<int, Fault> by_number_;
};

}  // namespace collector
