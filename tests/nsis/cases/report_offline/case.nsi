; Service down: the installer still finishes and the events wait in the
; database. check.sh runs this installer a second time with the service up
; (marked by the file second_run), which delivers them.
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_report_offline"
  ZaraziHelper::SetCurrentVersion "3.8.0"
  ZaraziHelper::SetSendDataReportFlag 1
  ${If} ${FileExists} "${WORK_DIR}\second_run"
    ZaraziHelper::SetRidereEventName "online_again"
    ZaraziHelper::SendDataReport
    ${ZhRecord} "run" "second"
  ${Else}
    ZaraziHelper::SetRidereEventName "offline_1"
    ZaraziHelper::SendDataReport
    ZaraziHelper::SetRidereEventName "offline_2"
    ZaraziHelper::SendDataReport
    ZaraziHelper::SetRidereEventName "offline_3"
    ZaraziHelper::SendPluginDataReport
    ${ZhRecord} "run" "first"
  ${EndIf}
  ${ZhEnd}
SectionEnd
