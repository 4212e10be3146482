; A general report and a plug-in report through the real host, delivered to
; the collection service running on the Linux side.
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_report_send"
  ZaraziHelper::SetCurrentVersion "3.8.0"
  ZaraziHelper::SetPreviousVersion "3.7.9"
  ZaraziHelper::SetCurrentInstallDir "${WORK_DIR}\inst" 0
  ; pre.sh put the test companion library into this directory.
  ZaraziHelper::SetCurrentInstallVersionDir "${WORK_DIR}\inst\3.8.0"
  ZaraziHelper::SetDevFlag "1"
  ZaraziHelper::SetSendDataReportFlag 1
  ZaraziHelper::SetRidereEventName "install_begin"
  ZaraziHelper::UpdateReportData "step" "copy files"
  ZaraziHelper::UpdateReportData "step" "files copied"
  ZaraziHelper::UpdateReportData "" "empty key"
  ZaraziHelper::UpdateReportData "w_text" "Zaraží ✓"
  ZaraziHelper::UpdateReportData "os_ver" "not the default"
  ${ZhStackState} "after-update"
  ; time_consume counts from LogInit.
  Sleep 300
  ZaraziHelper::SendDataReport
  ${ZhStackState} "after-send"
  ; An empty name keeps the previous one.
  ZaraziHelper::SetRidereEventName ""
  ZaraziHelper::SendPluginDataReport
  ${ZhStackState} "after-plugin-send"
  ${ZhEnd}
SectionEnd
