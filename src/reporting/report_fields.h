#pragma once
// The plug-in's side of event reporting: the switch, the event name and
// parameters the script sets, and the default fields sent with every event.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "installer/installer_context.h"
#include "report/records/records.h"

namespace zh {

inline constexpr char kDefaultEventName[] = "install_pkg_win_private_cloud";

struct ReportState {
  bool enabled = false;
  std::string eventName;  // UTF-8
  dovaze::EventParams params;
};

ReportState& Reporting();

// The name to send; an unnamed event takes the default name for good.
const std::string& EventNameForSend(ReportState& state);

// Where the default fields come from; the Windows build reads the machine.
struct FieldSources {
  std::function<int64_t()> nowMs;
  std::function<uint32_t()> osVersion;
  std::function<std::string()> diskSerial;
  std::function<std::optional<std::string>(const std::wstring& path)> companionText;
  std::function<std::string()> adapterText;
};

FieldSources HostFieldSources();  // Windows build only

// The general field set, written into `fields` with insert-or-replace.
void SetDefaultDataFields(dovaze::EventParams& fields, const InstallerContext& context,
                          const FieldSources& sources);

// The field set of plug-in reports.
dovaze::EventParams PluginDataFields(const InstallerContext& context, uint32_t osVersion);

// The client configuration of one send; `dataDir` is UTF-8 and ends in a
// backslash.
dovaze::DovazeConfig ReportConfig(const std::string& dataDir);

// One whole start-to-stop cycle of the report client. Nothing happens while
// reporting is off; `dataDir` is only then asked for and created.
void RunSendCycle(ReportState& state, const std::function<std::string()>& dataDir,
                  const std::function<dovaze::EventParams()>& fields);

}  // namespace zh
