; Links planted in the user's folders: every write that would follow one out
; of them is skipped, plain files beside them are written, nothing crashes.
; The roaming folder itself lies on another drive (a legitimate folder link).
; check.sh plants the next links and runs this installer again for each step
; (named in the file "step"); the first run is the step "files".
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  StrCpy $0 "files"
  ClearErrors
  FileOpen $1 "${WORK_DIR}\step" r
  ${IfNot} ${Errors}
    FileRead $1 $0
    FileClose $1
  ${EndIf}
  ${If} $0 == "files"
    ; Log files of these names planted as a hard link and as a link.
    ZaraziHelper::LogInit "t_user_links_hard"
    ZaraziHelper::LogError "must not reach the hard-linked file"
    ZaraziHelper::LogInit "t_user_links_sym"
    ZaraziHelper::LogError "must not reach the linked file"
  ${EndIf}
  ZaraziHelper::LogInit "t_user_links_$0"
  ZaraziHelper::LogError "own log of step $0"
  ZaraziHelper::SetCurrentVersion "3.8.0"
  ZaraziHelper::SetSendDataReportFlag 1
  ZaraziHelper::SetRidereEventName "step_$0"
  ZaraziHelper::SendDataReport
  ${ZhRecord} "step" "$0"
  ${ZhStackState} "stack"
  ${ZhEnd}
SectionEnd
