; Shared steps of the process and instance acceptance installers.

; Waits (bounded) for a helper's marker file; records "label=yes" or "=no".
!macro ProcWaitFile label path
  StrCpy $R7 0
  ${Do}
    ${IfThen} ${FileExists} "${path}" ${|} ${ExitDo} ${|}
    IntOp $R7 $R7 + 1
    ${IfThen} $R7 > 600 ${|} ${ExitDo} ${|}
    Sleep 50
  ${Loop}
  ${If} ${FileExists} "${path}"
    ${ZhRecord} "${label}" "yes"
  ${Else}
    ${ZhRecord} "${label}" "no"
  ${EndIf}
!macroend
!define ProcWaitFile "!insertmacro ProcWaitFile"

; Records whether a file exists now, without waiting.
!macro ProcFileState label path
  ${If} ${FileExists} "${path}"
    ${ZhRecord} "${label}" "yes"
  ${Else}
    ${ZhRecord} "${label}" "no"
  ${EndIf}
!macroend
!define ProcFileState "!insertmacro ProcFileState"

; Records the state of a named mutex: 0 none, 1 held by a live process,
; 2 present but not held.
!macro ProcProbe label name
  ExecWait '"${HELPERS_DIR}\p_probe.exe" "${name}"' $R8
  ${ZhRecord} "${label}" "$R8"
!macroend
!define ProcProbe "!insertmacro ProcProbe"
