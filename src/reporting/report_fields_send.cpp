#include <chrono>

#include "installer/installer_log.h"
#include "report/client/dovaze_client.h"
#include "reporting/report_fields.h"

namespace zh {

void RunSendCycle(ReportState& state, FieldSet set, const InstallerContext& context,
                  const SendEnvironment& environment) {
  if (!state.enabled) return;
  const std::string dir = environment.reportDir();
  if (dir.empty()) {
    ZH_LOG(log::kError) << "no report directory, event not sent";
    return;
  }
  // The run ends however the cycle does: one left running (the fields, the
  // device id or the event failing to build) would take the next cycle's
  // event into a run whose threads read the configuration it writes.
  struct StopAtEnd {
    ~StopAtEnd() {
      try {
        dovaze::Stop();
      } catch (...) {
        // Nothing may leave a destructor while the cycle unwinds.
      }
    }
  } stop_at_end;
  dovaze::EventParams fields;
  // The fields and the device id (these fields never carry one) are made
  // while the report client sets up its store: on a machine's first send
  // both take long.
  dovaze::InitSDK(ReportConfig(dir), [&] {
    if (set == FieldSet::kGeneral)
      SetDefaultDataFields(fields, context, environment.sources);
    else
      fields = PluginDataFields(context, environment.sources.osVersion());
    dovaze::PrepareDeviceId();
  });
  dovaze::SetCommonParams(fields);
  const std::string& name = EventNameForSend(state);
  const dovaze::ReportOutcome outcome = dovaze::Report(name, state.params, 0);
  // The script's author sees these in the installer log: the client's own
  // log lies in the user's folder, and the event's fate is theirs to mend.
  for (const auto& p : outcome.left_out)
    ZH_LOG(log::kWarning) << "parameter left out of the event " << name << ": " << p.key << " (key "
                          << p.key_bytes << " bytes, value " << p.value_bytes << " bytes; at most "
                          << dovaze::kMaxParamKeyLength << " and " << dovaze::kMaxParamValueLength
                          << ")";
  if (outcome.too_large) {
    ZH_LOG(log::kWarning) << "event too large to send, not stored: " << name << " would take "
                          << outcome.sizing.longest_frame << " bytes, at most "
                          << dovaze::kLargestEventFrame << "; largest parameters: "
                          << dovaze::DescribeLargest(outcome.sizing.largest);
  }
  // Gives the worker a moment to pick the event up before Stop drains it.
  dovaze::PauseAtLeast(std::chrono::milliseconds(10));
}

}  // namespace zh
