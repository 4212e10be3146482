; ZaraziCreateEvent and ZaraziCreateMutex let every account use the objects
; and no more: an explicit access list, which another account can neither
; rewrite nor take over, while it can still set the event and take the mutex.
!include "${INCLUDE_DIR}\harness.nsh"

; Runs p_objacl on an object and records the lines it wrote.
!macro AclLines kind name label
  ExecWait '"${HELPERS_DIR}\p_objacl.exe" ${kind} "${name}" ${label} "${WORK_DIR}\${label}.txt"' $R5
  ${ZhRecord} "${label}-helper" "$R5"
  ClearErrors
  FileOpen $R6 "${WORK_DIR}\${label}.txt" r
  ${IfNot} ${Errors}
    ${Do}
      ClearErrors
      FileRead $R6 $R7
      ${IfThen} ${Errors} ${|} ${ExitDo} ${|}
      FileWriteUTF16LE $ZhResults "$R7"
    ${Loop}
    FileClose $R6
  ${EndIf}
!macroend

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_proc_objects_acl"
  ; The client opens the event from its own session: the global namespace.
  ZaraziHelper::ZaraziCreateEvent "Global\poa_event"
  Pop $0
  ${If} $0 > 0
    ${ZhRecord} "event-handle" "nonzero"
  ${Else}
    ${ZhRecord} "event-handle" "$0"
  ${EndIf}
  ZaraziHelper::ZaraziCreateMutex "Local\poa_mutex" 0
  Pop $1
  ${If} $1 > 0
    ${ZhRecord} "mutex-handle" "nonzero"
  ${Else}
    ${ZhRecord} "mutex-handle" "$1"
  ${EndIf}

  !insertmacro AclLines event "Global\poa_event" event
  ; What the other account set is what the installer sees.
  System::Call 'kernel32::WaitForSingleObject(p $0, i 0) i .r2'
  ${ZhRecord} "event-set-seen" "$2"
  !insertmacro AclLines mutex "Local\poa_mutex" mutex
  ${ZhStackState} "stack-at-end"
  ${ZhEnd}
SectionEnd
