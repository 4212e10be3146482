; File digest checks: matches, mismatches and the four-value failure result.
!include "${INCLUDE_DIR}\harness.nsh"

!define ABC "900150983CD24FB0D6963F7D28E17F72"
!define EMPTY "D41D8CD98F00B204E9800998ECF8427E"

; Pops the code, then (for a failure) path, expected and computed texts.
!macro Md5Case label path expected
  ${ZhDrain}
  ZaraziHelper::MD5Check "${path}" "${expected}"
  Pop $0
  ${ZhRecord} "${label}-code" "$0"
  ${If} $0 != 0
    ${ZhPopRecord} "${label}-path"
    ${ZhPopRecord} "${label}-expected"
    ${ZhPopRecord} "${label}-computed"
  ${EndIf}
  ${ZhStackState} "${label}-rest"
!macroend

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_files_md5"
  !insertmacro Md5Case match "${WORK_DIR}\abc.txt" "${ABC}"
  !insertmacro Md5Case lower "${WORK_DIR}\abc.txt" "900150983cd24fb0d6963f7d28e17f72"
  !insertmacro Md5Case empty "${WORK_DIR}\empty.bin" "${EMPTY}"
  FileOpen $1 "${WORK_DIR}\random.md5" r
  FileRead $1 $2
  FileClose $1
  !insertmacro Md5Case random "${WORK_DIR}\random.bin" "$2"
  !insertmacro Md5Case wrong "${WORK_DIR}\random.bin" "${ABC}"
  !insertmacro Md5Case missing "${WORK_DIR}\none.bin" "${ABC}"
  !insertmacro Md5Case folder "${WORK_DIR}\folder" "${ABC}"

  ; Held by another process: readable while it only refuses deletion, not
  ; once it refuses reading.
  !macro Held mode
    Exec '"${HELPERS_DIR}\f_hold.exe" "${WORK_DIR}\abc.txt" ${mode} "${WORK_DIR}\ready-${mode}" "${WORK_DIR}\stop-${mode}"'
    StrCpy $0 0
    ${DoUntil} ${FileExists} "${WORK_DIR}\ready-${mode}"
      Sleep 20
      IntOp $0 $0 + 1
      ${IfThen} $0 > 1500 ${|} ${ExitDo} ${|}
    ${Loop}
    !insertmacro Md5Case held-${mode} "${WORK_DIR}\abc.txt" "${ABC}"
    FileOpen $1 "${WORK_DIR}\stop-${mode}" w
    FileClose $1
  !macroend
  !insertmacro Held nodelete
  !insertmacro Held noread
  ${ZhEnd}
SectionEnd
