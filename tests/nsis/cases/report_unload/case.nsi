; A reporting installer ends like any other: the host's unload message stops
; the report client, whose log gets its end line, and the host can then free
; the plug-in and remove its folder.
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_report_unload"
  ZaraziHelper::SetCurrentVersion "3.8.0"
  ZaraziHelper::SetSendDataReportFlag 1
  ZaraziHelper::SetRidereEventName "install_end"
  ZaraziHelper::SendDataReport
  ${ZhStackState} "after-send"
  ${ZhRecord} "plugins-dir" "$PLUGINSDIR"
  ${ZhEnd}
SectionEnd
