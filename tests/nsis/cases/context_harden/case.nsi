; Hardening runs the system's own icacls, never one planted beside the
; installer or in its working folder. pre.sh put markers in place of the
; system folders' icacls.exe; after each hardening the markers' traces are
; moved into the working folder for check.sh, with the installer's own file
; system redirection off, so that every folder is named as it is.
!include "${INCLUDE_DIR}\harness.nsh"
!include x64.nsh

!macro TakeTraces phase
  ${DisableX64FSRedirection}
  Rename "$WINDIR\System32\icacls.exe.ran" "$EXEDIR\${phase}-system32.ran"
  Rename "$WINDIR\SysWOW64\icacls.exe.ran" "$EXEDIR\${phase}-syswow64.ran"
  ${EnableX64FSRedirection}
!macroend

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_context_harden"
  CopyFiles /SILENT "${HELPERS_DIR}\marker.exe" "$EXEDIR\icacls.exe"
  CreateDirectory "$EXEDIR\instdir\App"
  SetOutPath "$EXEDIR"
  ZaraziHelper::SetCurrentInstallDir "$EXEDIR\instdir\App\" 1
  ${ZhStackState} "stack-after-harden"
  !insertmacro TakeTraces "redirected"
  ZaraziHelper::SetCurrentInstallDir "$EXEDIR\instdir\Other" 2
  ${ZhStackState} "stack-after-flag-2"
  IfFileExists "$EXEDIR\icacls.exe.ran" 0 +3
    ${ZhRecord} "planted-icacls" "ran"
    Goto +2
  ${ZhRecord} "planted-icacls" "not-run"
  ; Installer scripts often turn the redirection off on a 64-bit host; the
  ; plug-in runs on the installer's thread and so sees the real system32.
  ${DisableX64FSRedirection}
  ZaraziHelper::SetCurrentInstallDir "$EXEDIR\instdir\App\" 1
  ${EnableX64FSRedirection}
  !insertmacro TakeTraces "unredirected"
  ${ZhEnd}
SectionEnd
