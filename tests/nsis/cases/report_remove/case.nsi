; The report store stays open between sends. A script that removes the
; report folder between two sends must still see the store go with it (the
; client log, open for the whole process, stays), and the next send must
; start a new store there.
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  SetShellVarContext current
  ZaraziHelper::LogInit "t_report_remove"
  ZaraziHelper::SetCurrentVersion "3.8.0"
  ZaraziHelper::SetSendDataReportFlag 1
  ZaraziHelper::SetRidereEventName "before_removal"
  ZaraziHelper::SendDataReport
  ${If} ${FileExists} "$APPDATA\Ruzavor\ZaraziPrivate\Global\Upgrade\sv_*.db"
    ${ZhRecord} "store_before" "present"
  ${EndIf}
  ZaraziHelper::RemoveDirectoryRecursively "$APPDATA\Ruzavor\ZaraziPrivate\Global\Upgrade" ""
  ${If} ${FileExists} "$APPDATA\Ruzavor\ZaraziPrivate\Global\Upgrade\sv_*.*"
    ${ZhRecord} "store_after" "present"
  ${Else}
    ${ZhRecord} "store_after" "gone"
  ${EndIf}
  ZaraziHelper::SetRidereEventName "after_removal"
  ZaraziHelper::SendDataReport
  ${ZhEnd}
SectionEnd
