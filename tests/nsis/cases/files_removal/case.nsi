; Safe removal of a tree that holds a file in use, with an excluded member.
!include "${INCLUDE_DIR}\harness.nsh"

!define TREE "${WORK_DIR}\tree"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_files_removal"

  ; Refused before anything is touched: too short, a file, nothing.
  ZaraziHelper::RemoveDirectoryRecursively "C:" ""
  ZaraziHelper::RemoveDirectoryRecursively "${WORK_DIR}\plainfile" ""
  ZaraziHelper::RemoveDirectoryRecursively "${WORK_DIR}\missing" ""
  ${ZhStackState} "refused-push-nothing"

  ; An empty directory goes at once.
  ZaraziHelper::RemoveDirectoryRecursively "${TREE}\emptytree" ""
  ${If} ${FileExists} "${TREE}\emptytree\*.*"
    ${ZhRecord} "empty-dir" "still-there"
  ${Else}
    ${ZhRecord} "empty-dir" "gone"
  ${EndIf}

  ; A helper holds one file open without delete sharing.
  Exec '"${HELPERS_DIR}\f_hold.exe" "${TREE}\sub\deeper\locked.bin" nodelete "${WORK_DIR}\ready" "${WORK_DIR}\stop"'
  StrCpy $0 0
  ${DoUntil} ${FileExists} "${WORK_DIR}\ready"
    Sleep 20
    IntOp $0 $0 + 1
    ${IfThen} $0 > 1500 ${|} ${ExitDo} ${|}
  ${Loop}
  ${If} ${FileExists} "${WORK_DIR}\ready"
    ${ZhRecord} "holder" "ready"
  ${Else}
    ${ZhRecord} "holder" "never-ready"
  ${EndIf}

  ZaraziHelper::RemoveDirectoryRecursively "${TREE}" "keep"
  ${ZhStackState} "after-remove"

  FileOpen $1 "${WORK_DIR}\stop" w
  FileClose $1
  ${ZhEnd}
SectionEnd
