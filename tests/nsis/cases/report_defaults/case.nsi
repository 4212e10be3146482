; An unnamed event, an overseas install, default field keys set by the script
; and no companion library in the install version directory.
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_report_defaults"
  ZaraziHelper::SetCurrentVersion "3.9.1"
  ZaraziHelper::SetCurrentInstallVersionDir "${WORK_DIR}\empty_version_dir"
  ZaraziHelper::SetOverseasFlag
  ZaraziHelper::SetSendDataReportFlag 1
  ZaraziHelper::UpdateReportData "zarazi_version" "from the script"
  ZaraziHelper::UpdateReportData "oversea" "0"
  ZaraziHelper::SendDataReport
  ; The default name stays set; an empty name does not clear it.
  ZaraziHelper::SetRidereEventName ""
  ZaraziHelper::SendDataReport
  ZaraziHelper::SendPluginDataReport
  ${ZhStackState} "stack"
  ${ZhEnd}
SectionEnd
