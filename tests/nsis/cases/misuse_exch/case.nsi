; A script that pops every result but moves values with Exch, which copies
; texts into the entries already on the stack: a result's entry then holds
; the script's own value, of the same length here, and must not be taken
; for a leftover result.
!include "${INCLUDE_DIR}\harness.nsh"

; Takes its argument on the stack and keeps the caller's $0 there meanwhile,
; the usual way.
Function UseArgument
  Exch $0
  ZaraziHelper::LogInfo "argument $0"
  Pop $0
FunctionEnd

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_misuse_exch"
  StrCpy $0 "7"
  ZaraziHelper::CheckDiskFreeSpace "$EXEDIR" 1
  Call UseArgument
  ${ZhRecord} "kept" "$0"

  ; The same straight after the call, with the value in $1.
  StrCpy $1 "5"
  ZaraziHelper::FindProcessByName "no_such_process.exe"
  Exch $1
  ZaraziHelper::LogInfo "result $1"
  ${ZhPopRecord} "script-value"
  ZaraziHelper::LogInfo "done"
  ${ZhStackState} "stack"
  ${ZhEnd}
SectionEnd
