; The device profile is read and written while its folder is exchanged, over
; and over, with a link to a protected folder: the protected profile must
; never change. check.sh runs this installer again and again (each process
; works out the device id once, on its first report).
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::SetCurrentVersion "3.8.0"
  ZaraziHelper::SetSendDataReportFlag 1
  ZaraziHelper::SetRidereEventName "profile_race"
  ZaraziHelper::SendDataReport
  ${ZhRecord} "sent" "1"
  ${ZhStackState} "stack"
  ${ZhEnd}
SectionEnd
