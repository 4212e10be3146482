; The program is held from before its signature check until it has started:
; a helper that keeps swapping it for an unsigned impostor never gets the
; impostor started.
!include "${INCLUDE_DIR}\harness.nsh"
!include "${INCLUDE_DIR}\proc_common.nsh"

!define TARGET "${WORK_DIR}\swap\pl_exit.exe"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_proc_launch_swap"
  Exec '"${HELPERS_DIR}\f_swap.exe" "${TARGET}" "${WORK_DIR}\genuine.exe" "${WORK_DIR}\impostor.exe" "${WORK_DIR}\swap.ready" "${WORK_DIR}\swap.stop" "${WORK_DIR}\swap.report"'
  ${ProcWaitFile} "swapper-ready" "${WORK_DIR}\swap.ready"
  StrCpy $R1 0  ; genuine starts
  StrCpy $R2 0  ; refusals
  StrCpy $R3 0  ; anything else
  ; At least 40 launches, then on (at most 300) until the swapper has both
  ; swapped the file between launches and been refused while one held it:
  ; on a loaded machine the swapper may be slow to meet a launch.
  ${For} $R0 1 300
    ${If} $R0 > 40
    ${AndIf} ${FileExists} "${WORK_DIR}\swap.report.swapped"
    ${AndIf} ${FileExists} "${WORK_DIR}\swap.report.refused"
      ${ExitFor}
    ${EndIf}
    IntOp $R4 $R0 % 2
    ${If} $R4 == 0
      ZaraziHelper::ShellExec "${TARGET}" '0 "${WORK_DIR}\genuine.ran"' 0
      Pop $0
      ${If} $0 == 1
        StrCpy $0 0
        Sleep 50
      ${EndIf}
    ${Else}
      ZaraziHelper::ShellExecWait "${TARGET}" '0 "${WORK_DIR}\genuine.ran"'
      Pop $0
    ${EndIf}
    ${If} $0 == 0
      IntOp $R1 $R1 + 1
    ${ElseIf} $0 == 2
      IntOp $R2 $R2 + 1
    ${Else}
      IntOp $R3 $R3 + 1
    ${EndIf}
  ${Next}
  FileOpen $R6 "${WORK_DIR}\swap.stop" w
  FileClose $R6
  ${ProcWaitFile} "swapper-reported" "${WORK_DIR}\swap.report"
  ; How often the genuine program won the race varies from run to run; that
  ; it starts once the file is left alone does not.
  ZaraziHelper::ShellExecWait "${TARGET}" '5 "${WORK_DIR}\genuine.last"'
  ${ZhPopRecord} "after-race"
  Sleep 500
  ${ZhRecord} "other-results" "$R3"
  ${ProcFileState} "impostor-ran" "${TARGET}.ran"
  ${ZhStackState} "stack-at-end"
  ${ZhEnd}
SectionEnd
