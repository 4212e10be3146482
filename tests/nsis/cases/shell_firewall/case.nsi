; The firewall exports through the real host. Wine's firewall objects keep no
; state and refuse profiles by type, so what is observable here is the call
; contract: what is popped, what is logged, and that nothing crashes.
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_shell_firewall"
  ; Without FWInit nothing is reached; the two arguments still leave the stack.
  Push "keep-me"
  ZaraziHelper::FWAddApplication "$EXEPATH" "Zarazi before init"
  ${ZhPopRecord} "add-before-init-left"

  Push "keep-me"
  ZaraziHelper::FWInit
  ${ZhPopRecord} "init-left"
  ZaraziHelper::FWInit

  Push "keep-me"
  ZaraziHelper::FWAddApplication "$EXEPATH" "Zarazi Test"
  ${ZhPopRecord} "add-left"
  ZaraziHelper::FWAddApplication "${WORK_DIR}\no such file.exe" "Missing"
  ${ZhStackState} "add-missing-stack"

  Push "keep-me"
  ZaraziHelper::FWRemoveApplication "$EXEPATH"
  ${ZhPopRecord} "remove-left"
  ZaraziHelper::FWRemoveApplication "${WORK_DIR}\no such file.exe"

  ; An empty stack gives empty arguments.
  ${ZhDrain}
  ZaraziHelper::FWAddApplication
  ZaraziHelper::FWRemoveApplication
  ${ZhStackState} "empty-stack-after"
  ${ZhRecord} "survived" "yes"
  ${ZhEnd}
SectionEnd
