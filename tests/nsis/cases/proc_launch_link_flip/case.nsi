; A folder link on the program's path keeps flipping between the folder of
; the publisher's program and that of an unsigned impostor of the same name:
; the program that was checked is the one started, so the impostor never is.
!include "${INCLUDE_DIR}\harness.nsh"
!include "${INCLUDE_DIR}\proc_common.nsh"

!define TARGET "${WORK_DIR}\current\pl_exit.exe"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_proc_launch_link_flip"
  ; wrap.sh started the flipper before the installer.
  ${ProcWaitFile} "flipper-ready" "${WORK_DIR}\flip.ready"
  StrCpy $R1 0  ; the publisher's program started
  StrCpy $R2 0  ; refused: the open met the impostor
  StrCpy $R3 0  ; anything else
  ${For} $R0 1 200
    IntOp $R4 $R0 % 2
    ; Either export, its result read as "started", "refused" or other.
    ${If} $R4 == 0
      ZaraziHelper::ShellExec "${TARGET}" '0 "${WORK_DIR}\signed.ran"' 0
      Pop $0
      StrCpy $1 1
    ${Else}
      ZaraziHelper::ShellExecWait "${TARGET}" '0 "${WORK_DIR}\signed.ran"'
      Pop $0
      StrCpy $1 0
    ${EndIf}
    ${If} $0 == $1
      IntOp $R1 $R1 + 1
    ${ElseIf} $0 == 2
      IntOp $R2 $R2 + 1
    ${Else}
      IntOp $R3 $R3 + 1
    ${EndIf}
  ${Next}
  FileOpen $R6 "${WORK_DIR}\flip.stop" w
  FileClose $R6
  ; How often each side of the link was met varies from run to run; that
  ; both were met, and that nothing else came back, does not.
  ${ZhRecord} "signed-started" "$R1"
  ${ZhRecord} "refused" "$R2"
  ${ZhRecord} "other-results" "$R3"
  ; The impostor leaves "<its path>.ran" beside whichever folder the link led
  ; to when it wrote: both are looked at, after the last started program has
  ; had time to run.
  Sleep 1000
  ${ProcFileState} "impostor-ran" "${WORK_DIR}\impostor\pl_exit.exe.ran"
  ${ProcFileState} "impostor-ran-beside-signed" "${WORK_DIR}\signed\pl_exit.exe.ran"
  ${ZhStackState} "stack-at-end"
  ${ZhEnd}
SectionEnd
