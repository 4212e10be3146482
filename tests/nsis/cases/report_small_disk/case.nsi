; A report folder on a nearly full disk: the installer finishes, whatever it
; could store waits there, and a run with room again (check.sh, marked by the
; file second_run) delivers it.
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_report_small_disk"
  ZaraziHelper::SetCurrentVersion "3.8.0"
  ZaraziHelper::SetSendDataReportFlag 1
  ${If} ${FileExists} "${WORK_DIR}\second_run"
    ZaraziHelper::SetRidereEventName "room_again"
    ZaraziHelper::SendDataReport
    ${ZhRecord} "run" "second"
  ${Else}
    ZaraziHelper::SetRidereEventName "small_1"
    ZaraziHelper::SendDataReport
    ZaraziHelper::SetRidereEventName "small_2"
    ZaraziHelper::SendDataReport
    ${ZhRecord} "run" "first"
  ${EndIf}
  ${ZhEnd}
SectionEnd
