; Frame of every example taken from the reference: the target, the plug-in
; and include folders, a silent installer, and the recorders the annotations
; turn into.
Unicode true
!addplugindir /x86-unicode "${PLUGIN_DIR}"
!addincludedir "${ZH_INCLUDE}"
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUT_EXE}"
Name "reference example"

Var DocFile
Var DocValue

!macro _DocNote label value
  StrCpy $DocValue "${value}"
  FileOpen $DocFile "$EXEDIR\results.txt" a
  FileSeek $DocFile 0 END
  FileWriteUTF16LE $DocFile "${label}=$DocValue$\r$\n"
  FileClose $DocFile
!macroend

!macro _DocStackEmpty label
  ClearErrors
  Pop $DocValue
  IfErrors 0 +3
  StrCpy $DocValue "empty"
  Goto +3
  Push $DocValue
  StrCpy $DocValue "not-empty"
  !insertmacro _DocNote "${label}" "$DocValue"
!macroend
