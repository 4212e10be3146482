; Without LogInit a long call's lines are echoed in batches while it runs,
; and all of them are out when it returns: the script, reading its own
; standard output right after the call, finds every line, the last one the
; removal's last.
!include "${INCLUDE_DIR}\harness.nsh"

Var Lines
Var Last

Section
  ${ZhBegin}
  ZaraziHelper::RemoveDirectoryRecursively "${WORK_DIR}\tree" ""
  StrCpy $Lines 0
  ClearErrors
  FileOpen $0 "${WORK_DIR}\stdout.txt" r
  ${If} ${Errors}
    ${ZhRecord} "stdout" "unreadable"
  ${EndIf}
  ${Do}
    ClearErrors
    FileRead $0 $1
    ${If} ${Errors}
      ${Break}
    ${EndIf}
    IntOp $Lines $Lines + 1
    StrCpy $Last $1
  ${Loop}
  FileClose $0
  ${ZhRecord} "lines" $Lines
  ; The removal ends with its top folder.
  StrCpy $2 "|deleting directory: ${WORK_DIR}\tree$\r$\n"
  StrLen $3 $2
  StrCpy $4 $Last "" -$3
  ${If} $4 == $2
    ${ZhRecord} "last" "top-folder"
  ${Else}
    ${ZhRecord} "last" "$Last"
  ${EndIf}
  ${If} ${FileExists} "${WORK_DIR}\tree\*.*"
    ${ZhRecord} "tree" "still-there"
  ${Else}
    ${ZhRecord} "tree" "gone"
  ${EndIf}
  ${ZhEnd}
SectionEnd
