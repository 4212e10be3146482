; Each installer log line is handed to the system as it is written, with one
; write per line and no disk flush on the installer's thread.
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_log_handover"
  ZaraziHelper::LogInfo "handover line one"
  ZaraziHelper::LogError "handover line two"
  ZaraziHelper::SetCurrentVersion "3.8.0"
  ZaraziHelper::LogInfo "handover line three"
  ${ZhStackState} "after-log"
  ${ZhEnd}
SectionEnd
