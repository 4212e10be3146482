; The collection host is a name and the name server never answers: each
; SendDataReport still returns within its bound and its event waits in the
; database. check.sh runs the installer again with the name in the hosts
; file and the service up (marked by the file second_run): both are sent.
!include "${INCLUDE_DIR}\harness.nsh"

!macro TimedSend name
  ZaraziHelper::SetRidereEventName "${name}"
  System::Call 'kernel32::QueryPerformanceCounter(*l .r1)'
  ZaraziHelper::SendDataReport
  System::Call 'kernel32::QueryPerformanceCounter(*l .r2)'
  System::Int64Op $2 - $1
  Pop $3
  System::Int64Op $3 * 1000
  Pop $3
  System::Int64Op $3 / $0
  Pop $3
  ${ZhRecord} "blocked_ms_${name}" "$3"
!macroend

Section
  ; Read by development builds only: the build's own host is an address.
  System::Call 'kernel32::SetEnvironmentVariable(t "ZH_DEV_COLLECT_HOST", t "collect.zh-test.example")'
  ${ZhBegin}
  System::Call 'kernel32::QueryPerformanceFrequency(*l .r0)'
  ZaraziHelper::LogInit "t_report_silent_resolver"
  ZaraziHelper::SetCurrentVersion "3.8.0"
  ZaraziHelper::SetSendDataReportFlag 1
  ${If} ${FileExists} "${WORK_DIR}\second_run"
    !insertmacro TimedSend "resolved_again"
    ${ZhRecord} "run" "second"
  ${Else}
    !insertmacro TimedSend "silent_dns_1"
    !insertmacro TimedSend "silent_dns_2"
    ${ZhRecord} "run" "first"
  ${EndIf}
  ${ZhEnd}
SectionEnd
