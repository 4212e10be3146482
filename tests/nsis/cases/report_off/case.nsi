; The report switch: off until set, off again with 0, on with any other
; integer in decimal, octal or hexadecimal form.
!include "${INCLUDE_DIR}\harness.nsh"

!macro RecordUpgradeDir label
  ${If} ${FileExists} "$APPDATA\Ruzavor\ZaraziPrivate\Global\Upgrade\*.*"
    ${ZhRecord} "${label}" "present"
  ${Else}
    ${ZhRecord} "${label}" "absent"
  ${EndIf}
!macroend

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_report_off"
  ZaraziHelper::SetRidereEventName "never_sent"
  ZaraziHelper::UpdateReportData "k" "v"
  ZaraziHelper::SendDataReport
  ZaraziHelper::SendPluginDataReport
  !insertmacro RecordUpgradeDir "dir-never-set"
  ZaraziHelper::SetSendDataReportFlag 0
  ZaraziHelper::SendDataReport
  ZaraziHelper::SetSendDataReportFlag "0x"
  ZaraziHelper::SendDataReport
  ZaraziHelper::SetSendDataReportFlag "abc"
  ZaraziHelper::SendPluginDataReport
  !insertmacro RecordUpgradeDir "dir-set-to-zero"

  ZaraziHelper::SetSendDataReportFlag "0x10"
  ZaraziHelper::SetRidereEventName "hex_on"
  ZaraziHelper::SendDataReport
  !insertmacro RecordUpgradeDir "dir-after-hex"
  ZaraziHelper::SetSendDataReportFlag 0
  ZaraziHelper::SetRidereEventName "off_again"
  ZaraziHelper::SendDataReport
  ZaraziHelper::SetSendDataReportFlag "010"
  ZaraziHelper::SetRidereEventName "octal_on"
  ZaraziHelper::SendPluginDataReport
  ZaraziHelper::SetSendDataReportFlag "-1"
  ZaraziHelper::SetRidereEventName "negative_on"
  ZaraziHelper::SendDataReport
  ${ZhStackState} "stack"
  ${ZhEnd}
SectionEnd
