; The exact arguments icacls receives from the hardening step: a recorder
; stands in for the system's icacls (pre.sh), and drive roots are never
; hardened.
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_context_harden_args"
  ZaraziHelper::SetCurrentInstallDir "C:\Program Files\App\" 1
  ZaraziHelper::SetCurrentInstallDir "D:\Zarazi" 1
  ZaraziHelper::SetCurrentInstallDir "E:\" 1
  ZaraziHelper::SetCurrentInstallDir "\\server\share\App" 1
  ${ZhStackState} "stack-after-harden"
  ${ZhEnd}
SectionEnd
