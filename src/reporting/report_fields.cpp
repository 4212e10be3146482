/*
 * Holds the report settings made by the script and turns the installer context and machine facts
 * into event fields. The setters fill a ReportState, which a send cycle later reads for the
 * switch, the name and the parameters. Machine facts come in through the functions of
 * FieldSources, so the field builders call no system function themselves; ReadOnce wraps the slow
 * ones so that repeated cycles reuse their results.
 */
#include "reporting/report_fields.h"

#include <memory>
#include <mutex>

#include "build_settings.h"
#include "common/text.h"
#include "installer/installer_log.h"
#include "reporting/companion.h"

namespace zh {

// One state for the whole process, created at the first call. Access to its members is not locked.
ReportState& Reporting() {
  static ReportState state;
  return state;
}

bool SetReportSwitch(ReportState& state, int32_t value, std::wstring_view text) {
  // The switch follows `value` alone; `text` decides only the warning and the answer. So "0" turns
  // reporting off and still returns true, and "-1" turns it on.
  state.enabled = value != 0;
  const std::wstring_view digits = text.substr(text.starts_with(L'-') ? 1 : 0);
  if (!digits.empty() && digits[0] >= L'0' && digits[0] <= L'9') return true;
  ZH_LOG_AS(log::kWarning, "SetSendDataReportFlag")
      << "not a number: \"" << text << "\", reporting is off (1 turns it on)";
  return false;
}

void SetReportParam(ReportState& state, std::wstring_view key, std::wstring_view value,
                    bool valueGiven) {
  if (!valueGiven) {
    ZH_LOG_AS(log::kWarning, "UpdateReportData") << "no value given for " << key << ", sent empty";
  }
  // A key set again replaces its earlier value.
  state.params[WideToUtf8(key)] = WideToUtf8(value);
}

const std::string& EventNameForSend(ReportState& state) {
  // The default is written into the state, so the returned reference stays good until the name is
  // next changed.
  if (state.eventName.empty()) state.eventName = kDefaultEventName;
  return state.eventName;
}

namespace {
const char* Flag(bool on) { return on ? "1" : "0"; }
}  // namespace

void SetDefaultDataFields(dovaze::EventParams& fields, const InstallerContext& context,
                          const FieldSources& sources) {
  fields["zarazi_version"] = WideToUtf8(context.currentVersion);
  fields["os_ver"] = std::to_string(sources.osVersion());
  fields["dev_edition"] = Flag(context.devFlag);
  fields["time_stamp"] = std::to_string(static_cast<uint64_t>(sources.nowMs()));
  fields["oversea"] = Flag(context.overseasFlag);

  fields["device_id"] = sources.diskSerial();
  ZH_LOG_AS(log::kInfo, "SetDefaultDataFields") << "default data param, get info ok";

  // Set before the companion is tried, so the field is present, though empty, when there is no
  // path or no text.
  fields["sdk_id"] = "";
  ZH_LOG_AS(log::kInfo, "SetDefaultDataFields")
      << "output install_dir: " << context.currentInstallVersionDir;
  const std::wstring companion = CompanionPath(context.currentInstallVersionDir);
  if (!companion.empty()) {
    if (std::optional<std::string> text = sources.companionText(companion)) {
      fields["sdk_id"] = *text;
      ZH_LOG_AS(log::kInfo, "SetDefaultDataFields") << "default data param, get sdk info ok";
    }
  }

  // With the overseas flag set, the adapters are not even read.
  if (!context.overseasFlag) {
    fields["mac"] = sources.adapterText();
    ZH_LOG_AS(log::kInfo, "SetDefaultDataFields") << "default data param, get parameter 3 ok";
  }

  // A start time later than now wraps like the unsigned difference it is.
  const uint64_t consumed =
      static_cast<uint64_t>(sources.nowMs()) - static_cast<uint64_t>(context.installStartMs);
  // The clock is read a second time here, so the time spent in the readers above counts as well. A
  // start at 2000 and now at 5000 give 3000; a start one millisecond ahead of now gives
  // 18446744073709551615.
  fields["time_consume"] = std::to_string(consumed);
}

dovaze::EventParams PluginDataFields(const InstallerContext& context, uint32_t osVersion) {
  return {{"target_version", WideToUtf8(context.currentVersion)},
          {"is_overseas", Flag(context.overseasFlag)},
          {"os_ver", std::to_string(osVersion)}};
}

namespace {

// `read` runs once, at the first call; a read that throws is tried again.
// (A plain lock: std::call_once hangs with some runtimes when the call throws.)
template <class T>
std::function<T()> Once(std::function<T()> read) {
  // Kept behind a shared pointer because std::function must be copyable and a mutex is not; copies
  // of the returned function thus share one lock and one value.
  struct Kept {
    std::mutex mutex;
    bool ready = false;
    std::function<T()> read;
    T value{};
  };
  auto kept = std::make_shared<Kept>();
  kept->read = std::move(read);
  return [kept] {
    // Held during the read itself, so a second caller waits for the first result instead of
    // starting another read.
    std::lock_guard lock(kept->mutex);
    if (!kept->ready) {
      kept->value = kept->read();
      // Set only after the read has returned: a throw skips it, and the next call reads again.
      kept->ready = true;
    }
    return kept->value;
  };
}

}  // namespace

// The clock and companion readers pass through unwrapped.
FieldSources ReadOnce(FieldSources readers) {
  readers.osVersion = Once(std::move(readers.osVersion));
  readers.diskSerial = Once(std::move(readers.diskSerial));
  readers.adapterText = Once(std::move(readers.adapterText));
  return readers;
}

dovaze::DovazeConfig ReportConfig(const std::string& dataDir) {
  dovaze::DovazeConfig config;
  config.app_key = settings::kAppKey;
  config.transport_type = 1;
  config.debug = false;
  config.data_dir = dataDir;
  config.stop_wait_ms = 1000;
  return config;
}

}  // namespace zh
