; Without LogInit the echoed lines reach a debugger listener too, gathered
; like those on standard output: in texts of whole lines that its buffer
; holds uncut, every line once and in order.
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::RemoveDirectoryRecursively "${WORK_DIR}\tree" ""
  ZaraziHelper::LogInfo "after the removal"
  ${If} ${FileExists} "${WORK_DIR}\tree\*.*"
    ${ZhRecord} "tree" "still-there"
  ${Else}
    ${ZhRecord} "tree" "gone"
  ${EndIf}
  ${ZhEnd}
SectionEnd
