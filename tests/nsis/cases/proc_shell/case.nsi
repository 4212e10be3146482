; The installer log names the process taken as the signed-in user's shell:
; with the prefix's own desktop explorer.exe and a decoy started before it,
; the explorer.exe that owns the shell window.
!include "${INCLUDE_DIR}\harness.nsh"
!include "${INCLUDE_DIR}\proc_common.nsh"

; Starts a stand-in and records the id it reports once it is ready.
!macro StandIn tag mode
  Exec '"${WORK_DIR}\${tag}\explorer.exe" ${mode} "${WORK_DIR}\${tag}\ready" "${WORK_DIR}\${tag}\stop"'
  ${ProcWaitFile} "${tag}-ready" "${WORK_DIR}\${tag}\ready"
  Sleep 100  ; the ready file is written in one call; let it be closed
  FileOpen $R6 "${WORK_DIR}\${tag}\ready" r
  FileRead $R6 $R7
  FileClose $R6
  ${ZhRecord} "${tag}-pid" "$R7"
!macroend

; Asks a stand-in to end and waits (bounded) until it has.
!macro StopStandIn tag
  FileOpen $R6 "${WORK_DIR}\${tag}\stop" w
  FileClose $R6
  StrCpy $R7 0
  ${DoWhile} ${FileExists} "${WORK_DIR}\${tag}\ready"
    IntOp $R7 $R7 + 1
    ${IfThen} $R7 > 600 ${|} ${ExitDo} ${|}
    Sleep 50
  ${Loop}
  ${ProcFileState} "${tag}-still-running" "${WORK_DIR}\${tag}\ready"
!macroend

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_proc_shell"
  !insertmacro StandIn decoy plain
  !insertmacro StandIn shell shell
  ; LogInit looks for the shell's folder again, with the log now open.
  ZaraziHelper::LogInit "t_proc_shell"
  !insertmacro StopStandIn shell
  !insertmacro StopStandIn decoy
  ${ZhStackState} "stack-at-end"
  ${ZhEnd}
SectionEnd
