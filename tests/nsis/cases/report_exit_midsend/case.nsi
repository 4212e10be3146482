; The process ends while a send is under way: a thread of the system's pool
; calls ExitProcess after /EXITMS= milliseconds, with the installer's thread
; inside SendDataReport and the report client's threads waiting. The exit
; must end the process whatever those threads were doing. Without /EXITMS=
; (the first run) the installer only records that it ran; check.sh runs it
; again with a spread of exit times.
!include "${INCLUDE_DIR}\harness.nsh"
!include FileFunc.nsh

Section
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/EXITMS=" $R1
  ${If} ${Errors}
    ${ZhBegin}
    ${ZhRecord} "run" "plain"
    ${ZhEnd}
    Return
  ${EndIf}
  ZaraziHelper::SetCurrentVersion "3.8.0"
  ZaraziHelper::SetSendDataReportFlag 1
  ZaraziHelper::SetRidereEventName "exit_midsend"
  System::Call 'kernel32::GetModuleHandle(t "kernel32.dll") p .r0'
  System::Call 'kernel32::GetProcAddress(p r0, m "ExitProcess") p .r1'
  ; WT_EXECUTEONLYONCE: one call, ExitProcess(7), on a pool thread. Its
  ; second argument is left over on that thread's stack; the process ends.
  System::Call 'kernel32::CreateTimerQueueTimer(*p .r2, p 0, p r1, p 7, i $R1, i 0, i 8) i .r3'
  ${For} $R2 1 4
    ZaraziHelper::UpdateReportData "n" "$R2"
    ZaraziHelper::SendDataReport
  ${Next}
  ; Reached only when the exit came after the last send: the exit code says so.
  Sleep 5000
SectionEnd
