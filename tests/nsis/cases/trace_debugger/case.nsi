; The trace a planted ZARAZIHELPER_TRACE=1 turns on goes to the installer's
; own standard output only: an elevated installer hands nothing of it to a
; debugger listener that any process of the session can be. (The script's
; own text sent there shows that the listener hears the installer.)
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_trace_debugger"
  ZaraziHelper::FindProcessByName "no_such_process.exe"
  ${ZhPopRecord} "found"
  System::Call 'kernel32::OutputDebugStringW(w "the script speaks")'
  ${ZhEnd}
SectionEnd
