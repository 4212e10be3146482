; Calls that give a result the script did not mean, each after a marker line
; ("step <label>"): the results stay as they always were, and check.sh finds
; the warning each one must leave in the log, and none where the call is
; right.
!include "${INCLUDE_DIR}\harness.nsh"
!include "${INCLUDE_DIR}\..\..\..\Include\ZaraziHelper.nsh"

!macro Step label
  ${ZhDrain}
  ZaraziHelper::LogInfo "step ${label}"
!macroend
!define Step "!insertmacro Step"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_misuse_warnings"
  FileOpen $0 "$EXEDIR\abc.txt" w
  FileWrite $0 "abc"
  FileClose $0

  ${Step} flag-true
  ZaraziHelper::SetSendDataReportFlag "true"
  ${Step} flag-yes
  ZaraziHelper::SetSendDataReportFlag "yes"
  ${Step} flag-missing
  ZaraziHelper::SetSendDataReportFlag
  ${Step} flag-numbers
  ZaraziHelper::SetSendDataReportFlag "1"
  ZaraziHelper::SetSendDataReportFlag "0x10"
  ZaraziHelper::SetSendDataReportFlag "-1"
  ZaraziHelper::SetSendDataReportFlag "0"
  ; Off again: the send below must do nothing.
  ZaraziHelper::SendDataReport
  ${ZhStackState} "send-stack"

  ${Step} data-one-argument
  ZaraziHelper::UpdateReportData "channel"
  ${ZhStackState} "data-one-stack"
  ${Step} data-two-arguments
  ZaraziHelper::UpdateReportData "channel" "website"

  ${Step} disk-no-size
  ZaraziHelper::CheckDiskFreeSpace "$EXEDIR"
  ${ZhPopRecord} "disk-no-size"
  ${Step} disk-sized
  ZaraziHelper::CheckDiskFreeSpace "$EXEDIR" 1
  ${ZhPopRecord} "disk-sized"

  ; Four values on a mismatch, one popped: the next call sees three.
  ${Step} md5-popped-once
  ZaraziHelper::MD5Check "$EXEDIR\abc.txt" "0123456789ABCDEF0123456789ABCDEF"
  ${ZhPopRecord} "md5-code"
  ZaraziHelper::LogInfo "after md5"
  ${ZhPopRecord} "md5-left-path"
  ${Step} md5-macro
  ${ZhMD5Check} "$EXEDIR\abc.txt" "0123456789ABCDEF0123456789ABCDEF" $1 $2
  ${ZhRecord} "md5-macro" "$1"
  ZaraziHelper::LogInfo "after the macro"

  ; A result not popped becomes the next call's argument.
  ${Step} result-as-argument
  ZaraziHelper::FindProcessByName "no_such_process.exe"
  ZaraziHelper::LogInfo
  ${ZhStackState} "as-argument-stack"

  ; The script's own values below the arguments are its business.
  ${Step} script-values
  Push "mine"
  ZaraziHelper::LogInfo "over the script's value"
  ZaraziHelper::CheckDiskFreeSpace "$EXEDIR" 1
  Pop $3
  ZaraziHelper::LogInfo "after a popped result"
  ${ZhPopRecord} "script-value"

  ${Step} end
  ${ZhEnd}
SectionEnd
