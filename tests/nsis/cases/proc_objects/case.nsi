; WaitForMultipleHandles, ZaraziCreateEvent and ZaraziCreateMutex with real
; kernel objects shared with helper processes.
!include "${INCLUDE_DIR}\harness.nsh"
!include "${INCLUDE_DIR}\proc_common.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_proc_objects"
  ; A missing mutex: "4", with all three arguments taken.
  Push "under"
  ZaraziHelper::WaitForMultipleHandles "Local\pob_missing" "Local\pob_event" 5
  ${ZhPopRecord} "missing-mutex"
  ${ZhPopRecord} "missing-mutex-under"

  ; Two creations under one name: two handles of the same event.
  ZaraziHelper::ZaraziCreateEvent "Local\pob_event"
  Pop $0
  ZaraziHelper::ZaraziCreateEvent "Local\pob_event"
  Pop $1
  ${If} $0 > 0
  ${AndIf} $1 > 0
  ${AndIf} $0 != $1
    ${ZhRecord} "two-event-handles" "distinct"
  ${Else}
    ${ZhRecord} "two-event-handles" "$0 $1"
  ${EndIf}
  ZaraziHelper::ZaraziCreateEvent "Local\pob_unset"
  Pop $2

  ; A mutex another process holds, the event not set, time-out 0: "3".
  Exec '"${HELPERS_DIR}\p_mutex.exe" hold-until "Local\pob_held" "${WORK_DIR}\held.ready" "${WORK_DIR}\held.stop"'
  ${ProcWaitFile} "held-holding" "${WORK_DIR}\held.ready"
  ZaraziHelper::WaitForMultipleHandles "Local\pob_held" "Local\pob_event" 0
  ${ZhPopRecord} "timeout-0"

  ; A helper opens the event by name and sets it: "2".
  ExecWait '"${HELPERS_DIR}\p_event.exe" "Local\pob_event"' $R5
  ${ZhRecord} "helper-set-event" "$R5"
  ZaraziHelper::WaitForMultipleHandles "Local\pob_held" "Local\pob_event" -1
  ${ZhPopRecord} "event-signalled"

  ; A missing event: "4" (the mutex handle is closed again).
  ZaraziHelper::WaitForMultipleHandles "Local\pob_held" "Local\pob_noevent" 0
  ${ZhPopRecord} "missing-event"

  ; A free mutex: "1".
  ZaraziHelper::ZaraziCreateMutex "Local\pob_free" 0
  Pop $3
  ${ProcProbe} "free-mutex-state" "Local\pob_free"
  ZaraziHelper::WaitForMultipleHandles "Local\pob_free" "Local\pob_unset" 0
  ${ZhPopRecord} "mutex-signalled"

  ; A mutex left abandoned by a helper that took it and exited: "1".
  ZaraziHelper::ZaraziCreateMutex "Local\pob_abandoned" 0
  Pop $4
  ExecWait '"${HELPERS_DIR}\p_mutex.exe" take-and-abandon "Local\pob_abandoned" "${WORK_DIR}\ab.ready"' $R5
  ${ZhRecord} "helper-abandoned" "$R5"
  ZaraziHelper::WaitForMultipleHandles "Local\pob_abandoned" "Local\pob_unset" 5
  ${ZhPopRecord} "mutex-abandoned"

  ; Created owned: the installer's thread holds it; the object outlives the
  ; call.
  ZaraziHelper::ZaraziCreateMutex "Local\pob_owned" 1
  Pop $5
  ${ProcProbe} "owned-mutex-state" "Local\pob_owned"
  ${If} $5 > 0
    ${ZhRecord} "owned-mutex-handle" "nonzero"
  ${EndIf}

  FileOpen $R6 "${WORK_DIR}\held.stop" w
  FileClose $R6
  ${ProcWaitFile} "held-let-go" "${WORK_DIR}\held.ready.done"
  ${ZhStackState} "stack-at-end"
  ${ZhEnd}
SectionEnd
