; The installer start time: InitCmsReport sets it only while it is unset,
; LogInit always. Each report's start is time_stamp - time_consume.
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::SetSendDataReportFlag 1
  ; First call of the run: the start time is set from here.
  ZaraziHelper::InitCmsReport "config a" "config b" "source-7" "cms_event"
  ${ZhStackState} "four-popped"
  Sleep 1500
  ZaraziHelper::SetRidereEventName "after_cms"
  ZaraziHelper::SendDataReport
  ; LogInit replaces it with its own, later time.
  ZaraziHelper::LogInit "t_report_cms"
  ZaraziHelper::SetRidereEventName "after_loginit"
  ZaraziHelper::SendDataReport
  Sleep 1500
  ; A second InitCmsReport changes nothing; it pops all four and no more.
  Push "kept"
  ZaraziHelper::InitCmsReport "" "" "" ""
  ${ZhPopRecord} "left"
  ; Fewer than four values: the missing ones are empty.
  Push "only one"
  ZaraziHelper::InitCmsReport
  ${ZhStackState} "short-stack"
  ZaraziHelper::SetRidereEventName "after_second_cms"
  ZaraziHelper::SendDataReport
  ${ZhEnd}
SectionEnd
