; An unsigned companion library in an install version folder the signed-in
; user can write to: it is not loaded into the installer, and the event goes
; out with an empty "sdk_id".
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_report_companion_unsigned"
  ZaraziHelper::SetCurrentVersion "3.8.0"
  ; pre.sh put the unsigned stand-in into this folder.
  ZaraziHelper::SetCurrentInstallVersionDir "${WORK_DIR}\inst\3.8.0"
  ZaraziHelper::SetSendDataReportFlag 1
  ZaraziHelper::SendDataReport
  ${ZhStackState} "stack"
  ${ZhEnd}
SectionEnd
