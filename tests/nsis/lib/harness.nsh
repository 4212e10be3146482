; Common frame of every acceptance installer. run.sh defines PLUGIN_DIR,
; OUT_EXE, HELPERS_DIR and WORK_DIR (Windows paths) when it compiles a script,
; and OTHER_HELPERS_DIR: the helper programs of the other bitness on a 64-bit
; host (on a 32-bit host the same as HELPERS_DIR).
Unicode true
!include LogicLib.nsh
!addplugindir /x86-unicode "${PLUGIN_DIR}"
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUT_EXE}"
Name "zh-acceptance"
InstallDir "${WORK_DIR}\instdir"

Var ZhResults

; Opens the results file: one "label=value" line per observation.
!macro ZhBegin
  FileOpen $ZhResults "$EXEDIR\results.txt" w
  FileWriteUTF16LE /BOM $ZhResults ""
!macroend
!define ZhBegin "!insertmacro ZhBegin"

!macro ZhEnd
  FileClose $ZhResults
!macroend
!define ZhEnd "!insertmacro ZhEnd"

; Writes one observation.
!macro ZhRecord label value
  FileWriteUTF16LE $ZhResults "${label}=${value}$\r$\n"
!macroend
!define ZhRecord "!insertmacro ZhRecord"

; Pops one value and records it; an empty stack is recorded as <empty-stack>.
!macro ZhPopRecord label
  ClearErrors
  Pop $R9
  ${If} ${Errors}
    StrCpy $R9 "<empty-stack>"
  ${EndIf}
  FileWriteUTF16LE $ZhResults "${label}=$R9$\r$\n"
!macroend
!define ZhPopRecord "!insertmacro ZhPopRecord"

; Records whether the stack is empty, without changing it.
!macro ZhStackState label
  ClearErrors
  Pop $R9
  ${If} ${Errors}
    StrCpy $R9 "empty"
  ${Else}
    Push $R9
    StrCpy $R9 "not-empty"
  ${EndIf}
  FileWriteUTF16LE $ZhResults "${label}=$R9$\r$\n"
!macroend
!define ZhStackState "!insertmacro ZhStackState"

; Empties the stack so a case starts clean.
!macro ZhDrain
  ${Do}
    ClearErrors
    Pop $R9
  ${LoopUntil} ${Errors}
!macroend
!define ZhDrain "!insertmacro ZhDrain"
