; Without LogInit every line is echoed to standard output, here NUL (the
; installer's output goes to /dev/null): script lines and the lines of a
; removal, gathered into few writes that hold whole lines.
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::LogInfo "echoed line one"
  ZaraziHelper::LogError "echoed line two"
  ZaraziHelper::RemoveDirectoryRecursively "${WORK_DIR}\tree" ""
  ${ZhStackState} "after-remove"
  ${If} ${FileExists} "${WORK_DIR}\tree\*.*"
    ${ZhRecord} "tree" "still-there"
  ${Else}
    ${ZhRecord} "tree" "gone"
  ${EndIf}
  ${ZhEnd}
SectionEnd
