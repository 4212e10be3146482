; ShellExec and ShellExecWait start only programs signed by the publisher.
!include "${INCLUDE_DIR}\harness.nsh"
!include "${INCLUDE_DIR}\proc_common.nsh"

; Each variant would leave a marker file if it were started.
!macro Rejected kind
  ZaraziHelper::ShellExec "${WORK_DIR}\${kind}\pl_exit.exe" '0 "${WORK_DIR}\${kind}.exec"' 0
  ${ZhPopRecord} "exec-${kind}"
  ZaraziHelper::ShellExecWait "${WORK_DIR}\${kind}\pl_exit.exe" '3 "${WORK_DIR}\${kind}.wait"'
  ${ZhPopRecord} "wait-${kind}"
!macroend

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_proc_launch"
  !insertmacro Rejected other
  !insertmacro Rejected untrusted
  !insertmacro Rejected unsigned
  !insertmacro Rejected tampered
  !insertmacro Rejected missing

  ; All three arguments are taken, even when the file is refused.
  Push "under"
  ZaraziHelper::ShellExec "${WORK_DIR}\unsigned\pl_exit.exe" "0" 0
  ${ZhPopRecord} "exec-refused-result"
  ${ZhPopRecord} "exec-refused-under"
  Push "under"
  ZaraziHelper::ShellExecWait "${WORK_DIR}\unsigned\pl_exit.exe" "0"
  ${ZhPopRecord} "wait-refused-result"
  ${ZhPopRecord} "wait-refused-under"

  ; The publisher's program: its own exit code comes back.
  ZaraziHelper::ShellExecWait "${WORK_DIR}\publisher\pl_exit.exe" '3 "${WORK_DIR}\publisher.wait3"'
  ${ZhPopRecord} "wait-code-3"
  ${ProcFileState} "wait-code-3-ran" "${WORK_DIR}\publisher.wait3"
  ZaraziHelper::ShellExecWait "${WORK_DIR}\publisher\pl_exit.exe" '2 "${WORK_DIR}\publisher.wait2"'
  ${ZhPopRecord} "wait-code-2"
  ${ProcFileState} "wait-code-2-ran" "${WORK_DIR}\publisher.wait2"
  ZaraziHelper::ShellExecWait "${WORK_DIR}\publisher\pl_exit.exe" "0"
  ${ZhPopRecord} "wait-code-0"
  ZaraziHelper::ShellExecWait "${WORK_DIR}\publisher\pl_exit.exe" "-7"
  ${ZhPopRecord} "wait-code-negative"

  ; ShellExec does not wait; the program runs and leaves its marker.
  ZaraziHelper::ShellExec "${WORK_DIR}\publisher\pl_exit.exe" '0 "${WORK_DIR}\publisher.exec"' 0
  ${ZhPopRecord} "exec-publisher"
  ${ProcWaitFile} "exec-publisher-ran" "${WORK_DIR}\publisher.exec"
  ; Elevation goes through the "runas" verb.
  ZaraziHelper::ShellExec "${WORK_DIR}\publisher\pl_exit.exe" '0 "${WORK_DIR}\publisher.runas"' 1
  ${ZhPopRecord} "exec-runas"
  ${ProcWaitFile} "exec-runas-ran" "${WORK_DIR}\publisher.runas"

  ; By now every refused variant would have run long ago.
  ${ProcFileState} "other-ran" "${WORK_DIR}\other.exec"
  ${ProcFileState} "untrusted-ran" "${WORK_DIR}\untrusted.exec"
  ${ProcFileState} "unsigned-ran" "${WORK_DIR}\unsigned.exec"
  ${ProcFileState} "tampered-ran" "${WORK_DIR}\tampered.exec"
  ${ProcFileState} "other-wait-ran" "${WORK_DIR}\other.wait"
  ${ProcFileState} "unsigned-wait-ran" "${WORK_DIR}\unsigned.wait"
  ${ProcFileState} "tampered-wait-ran" "${WORK_DIR}\tampered.wait"
  ${ZhStackState} "stack-at-end"
  ${ZhEnd}
SectionEnd
