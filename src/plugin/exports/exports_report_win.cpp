// The script's side of event reporting and the installer start time.
#include "common/text.h"
#include "installer/installer_context.h"
#include "plugin/int_rule.h"
#include "plugin/nsis_frame_win.h"
#include "reporting/report_fields.h"

using namespace zh;

// The setters keep state for later calls, so they too keep the module loaded;
// otherwise a switch set before any other call would be lost at unload.
ZH_EXPORT(SetSendDataReportFlag) {
  ZH_ENTER(true);
  const std::wstring text = nsis::PopArg();
  SetReportSwitch(Reporting(), ParseInteger(std::wstring_view(text).substr(0, 127)), text);
}

ZH_EXPORT(SetRidereEventName) {
  ZH_ENTER(true);
  const std::wstring name = nsis::PopArg();
  if (!name.empty()) Reporting().eventName = WideToUtf8(name);
}

ZH_EXPORT(UpdateReportData) {
  ZH_ENTER(true);
  const std::wstring key = nsis::PopArg();
  const bool valueGiven = !nsis::StackEmpty();
  SetReportParam(Reporting(), key, nsis::PopArg(), valueGiven);
}

ZH_EXPORT(SendDataReport) {
  ZH_ENTER(true);
  RunSendCycle(Reporting(), FieldSet::kGeneral, Context(), HostSendEnvironment());
}

ZH_EXPORT(SendPluginDataReport) {
  ZH_ENTER(true);
  RunSendCycle(Reporting(), FieldSet::kPlugin, Context(), HostSendEnvironment());
}

ZH_EXPORT(InitCmsReport) {
  ZH_ENTER(true);
  // The texts configure nothing here, but they are the script's to give.
  for (int i = 0; i < 4; ++i) nsis::PopArg();
  if (Context().installStartMs == 0) Context().installStartMs = NowMs();
}
