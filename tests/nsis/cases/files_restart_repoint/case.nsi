; A file in use in a folder others can change: its removal at the restart must
; not follow the folder's path once it has been re-pointed.
!include "${INCLUDE_DIR}\harness.nsh"

!define APP "C:\zh_repoint\app"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_files_restart_repoint"

  ; Held by a program that allows renaming but not deleting past it.
  Exec '"${HELPERS_DIR}\f_hold_movable.exe" "${APP}\victim.dll" "${WORK_DIR}\ready" "${WORK_DIR}\stop" "${WORK_DIR}\ended"'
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

  ZaraziHelper::RemoveDirectoryRecursively "${APP}" ""
  ${ZhStackState} "after-remove"

  FileOpen $1 "${WORK_DIR}\stop" w
  FileClose $1
  ${ZhEnd}
SectionEnd
