#pragma once
// The plug-in's side of event reporting: the switch, the event name and
// parameters the script sets, and the default fields sent with every event.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// The switch the script set: `value` is its text read by the host's integer
// rule. A text that does not start as a number ("true", "yes", nothing) reads
// as 0, so reporting is off; that is logged at warning level and the answer
// is false.
bool SetReportSwitch(ReportState& state, int32_t value, std::wstring_view text);

// One event parameter; a key given without a value is stored with an empty
// one, and logged.
void SetReportParam(ReportState& state, std::wstring_view key, std::wstring_view value,
                    bool valueGiven);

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

// The same sources, except that the machine facts (OS version, disk serial,
// adapter text) are read at most once each, when first asked for, and then
// kept: they do not change while an installer runs, and reading them costs
// device and network queries. The clock and the companion library are read
// on every call.
FieldSources ReadOnce(FieldSources readers);

// The readers of this machine, machine facts read once per process (Windows
// build only).
const FieldSources& HostFieldSources();

// The general field set, written into `fields` with insert-or-replace.
void SetDefaultDataFields(dovaze::EventParams& fields, const InstallerContext& context,
                          const FieldSources& sources);

// The field set of plug-in reports.
dovaze::EventParams PluginDataFields(const InstallerContext& context, uint32_t osVersion);

// The client configuration of one send; `dataDir` is UTF-8 and ends in a
// backslash.
dovaze::DovazeConfig ReportConfig(const std::string& dataDir);

enum class FieldSet { kGeneral, kPlugin };

// What a send cycle takes from its surroundings.
struct SendEnvironment {
  // Creates the report directory and gives it as UTF-8 ending in a
  // backslash; empty when there is none.
  std::function<std::string()> reportDir;
  FieldSources sources;
};

// The report directory of the signed-in user and this machine's readers
// (Windows build only).
const SendEnvironment& HostSendEnvironment();

// One whole start-to-stop cycle of the report client with the field set
// `set` built from `context`. Nothing happens while reporting is off; the
// directory is only then asked for and created.
void RunSendCycle(ReportState& state, FieldSet set, const InstallerContext& context,
                  const SendEnvironment& environment);

}  // namespace zh
