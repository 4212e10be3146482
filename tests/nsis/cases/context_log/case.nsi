; Installer context setters and the installer log, through the real host.
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ; Before LogInit the log goes nowhere but standard output.
  ZaraziHelper::LogInfo "before init"
  ZaraziHelper::LogInit "t_context_log"
  ZaraziHelper::LogInfo "info line"
  ZaraziHelper::LogDebug "debug line is above the threshold"
  ZaraziHelper::LogError "error line"
  ; An empty stack: LogInfo pops nothing.
  ${ZhDrain}
  ZaraziHelper::LogInfo
  ${ZhStackState} "loginfo-empty-stack"
  ; LogError leaves an extra value of the script alone.
  Push "keep-me"
  ZaraziHelper::LogError "only this is popped"
  ${ZhPopRecord} "logerror-left"

  ZaraziHelper::SetCurrentVersion "3.8.0"
  ZaraziHelper::SetCurrentVersion ""
  ZaraziHelper::SetPreviousVersion "3.7.9"
  ZaraziHelper::SetPreviousInstallDir "C:\Old Place\Zarazi"
  ZaraziHelper::SetCurrentInstallVersionDir "C:\Program Files\Zarazi\3.8.0"
  ZaraziHelper::SetCurrentInstallDir "C:\Program Files\Zarazi\" 0
  ZaraziHelper::SetDevFlag "1"
  ZaraziHelper::SetDevFlag "0"
  ; SetOverseasFlag takes nothing from the stack.
  Push "left-for-script"
  ZaraziHelper::SetOverseasFlag
  ${ZhPopRecord} "overseas-left"
  ${ZhStackState} "after-overseas"
  ${ZhEnd}
SectionEnd
