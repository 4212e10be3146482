; AssocFileWithZarazi through the real host, checked in the Wine registry.
!include "${INCLUDE_DIR}\harness.nsh"

; Records the helper's view of one registry value: type, byte size.
!macro RegValue label root key value
  nsExec::ExecToStack '"${HELPERS_DIR}\s_regvalue.exe" ${root} "${key}" "${value}"'
  Pop $R8
  Pop $R8
  ${ZhRecord} "${label}" "$R8"
!macroend
!define RegValue "!insertmacro RegValue"

; All value names of a key, comma-separated, in enumeration order.
!macro ValueNames label key
  StrCpy $R7 ""
  StrCpy $R6 0
  ${Do}
    EnumRegValue $R5 HKCU "${key}" $R6
    ${IfThen} $R5 == "" ${|} ${ExitDo} ${|}
    StrCpy $R7 "$R7$R5,"
    IntOp $R6 $R6 + 1
  ${Loop}
  ${ZhRecord} "${label}" "$R7"
!macroend
!define ValueNames "!insertmacro ValueNames"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_shell_assoc"

  ; An empty argument writes nothing; only that argument is popped.
  Push "keep-me"
  ZaraziHelper::AssocFileWithZarazi ""
  ${ZhPopRecord} "empty-arg-left"
  ${ZhDrain}
  ZaraziHelper::AssocFileWithZarazi
  ${ZhStackState} "empty-stack-after"

  ; A fresh extension, twice: the same two values.
  ZaraziHelper::AssocFileWithZarazi ".zrza"
  ZaraziHelper::AssocFileWithZarazi ".zrza"
  ReadRegStr $0 HKCU "Software\Classes\.zrza" ""
  ${ZhRecord} "fresh-default" "$0"
  ${RegValue} "fresh-default-raw" HKCU "Software\Classes\.zrza" ""
  ${RegValue} "fresh-progid-raw" HKCU "Software\Classes\.zrza\OpenWithProgids" "zarazi"
  ${ValueNames} "fresh-progids" "Software\Classes\.zrza\OpenWithProgids"
  EnumRegKey $0 HKCU "Software\Classes\.zrza" 0
  EnumRegKey $1 HKCU "Software\Classes\.zrza" 1
  ${ZhRecord} "fresh-subkeys" "$0,$1"

  ; An extension the machine knows already: its default is replaced, its
  ; other program ids are kept.
  ZaraziHelper::AssocFileWithZarazi ".zrzb"
  ReadRegStr $0 HKCU "Software\Classes\.zrzb" ""
  ${ZhRecord} "known-default" "$0"
  ${ValueNames} "known-progids" "Software\Classes\.zrzb\OpenWithProgids"
  ReadRegStr $0 HKCU "Software\Classes\.zrzb\OpenWithProgids" "Other.Progid"
  ${ZhRecord} "known-other-progid" "$0"

  ; Taken exactly as given: no dot added, case kept.
  ZaraziHelper::AssocFileWithZarazi "ZrzC"
  ReadRegStr $0 HKCU "Software\Classes\ZrzC" ""
  ${ZhRecord} "nodot-default" "$0"

  ; A name the registry refuses (over 255 characters): nothing written.
  StrCpy $1 ".zrz0123456789012345678901234567890123456789012345678901234567890123456789"
  StrCpy $1 "$1012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
  StrCpy $1 "$1012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
  StrCpy $1 "$1012345678901234567890123456789012345678901234567890123456789"
  ZaraziHelper::AssocFileWithZarazi "$1"
  ReadRegStr $0 HKCU "Software\Classes\$1" ""
  ${ZhRecord} "toolong-default" "$0"
  ${ZhEnd}
SectionEnd
