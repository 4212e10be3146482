; With the trace on, what a call pushed is on standard output as soon as the
; call returns: an installer that is stopped afterwards (a hung one ended by
; a time limit) still shows it. Here it ends itself the same abrupt way.
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::FindProcessByName "no_such_process.exe"
  ${ZhPopRecord} "found"
  ${ZhEnd}
  System::Call 'kernel32::TerminateProcess(p -1, i 0)'
SectionEnd
