; Hardening runs the system's own icacls, never one planted beside the
; installer or in its working folder.
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_context_harden"
  CopyFiles /SILENT "${HELPERS_DIR}\marker.exe" "$EXEDIR\icacls.exe"
  CreateDirectory "$EXEDIR\instdir\App"
  SetOutPath "$EXEDIR"
  ZaraziHelper::SetCurrentInstallDir "$EXEDIR\instdir\App\" 1
  ${ZhStackState} "stack-after-harden"
  ZaraziHelper::SetCurrentInstallDir "$EXEDIR\instdir\Other" 2
  ${ZhStackState} "stack-after-flag-2"
  IfFileExists "$EXEDIR\icacls.exe.ran" 0 +3
    ${ZhRecord} "planted-icacls" "ran"
    Goto +2
  ${ZhRecord} "planted-icacls" "not-run"
  ${ZhEnd}
SectionEnd
