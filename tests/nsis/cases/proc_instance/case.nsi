; WaitZaraziProcessExit against real holders of the running-instance mutexes,
; and FindZaraziProcess against the private-edition marker.
!include "${INCLUDE_DIR}\harness.nsh"
!include "${INCLUDE_DIR}\proc_common.nsh"

!define M1 "Global\ZARAZI_APP_RUNNING_MUTEX_1{32AA7676-C369-4485-A76C-969C5AF4391D}"
!define M2 "Global\ZARAZI_APP_RUNNING_MUTEX_2{32AA7676-C369-4485-A76C-969C5AF4391D}"
!define PRIVATE "ZARAZI_APP_PRIVATE_{ABC4C2CC-D179-45DE-9422-6EA4E517F009}"

; Starts p_mutex <mode> on a name; waits until it owns the mutex.
!macro Holder tag mode name
  Exec '"${HELPERS_DIR}\p_mutex.exe" ${mode} "${name}" "${WORK_DIR}\${tag}.ready" "${WORK_DIR}\${tag}.stop"'
  ${ProcWaitFile} "${tag}-holding" "${WORK_DIR}\${tag}.ready"
!macroend

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_proc_instance"
  ; No client: "1" at once, nothing popped.
  Push "under"
  ZaraziHelper::WaitZaraziProcessExit
  ${ZhPopRecord} "none"
  ${ZhPopRecord} "none-under"

  ; Only mutex 2, released by its holder while the installer waits.
  !insertmacro Holder m2 release-on-open "${M2}"
  ZaraziHelper::WaitZaraziProcessExit
  ${ZhPopRecord} "m2-released"
  ${ProcFileState} "m2-released-before-return" "${WORK_DIR}\m2.ready.done"

  ; Only mutex 2, present but free: the wait wins it at once, and the
  ; installer must not keep it owned afterwards (every other waiter, the
  ; client among them, would block until the installer exits).
  !insertmacro Holder f2 free-until "${M2}"
  ZaraziHelper::WaitZaraziProcessExit
  ${ZhPopRecord} "free-m2"
  ${ProcProbe} "free-m2-after" "${M2}"
  FileOpen $R6 "${WORK_DIR}\f2.stop" w
  FileClose $R6
  ${ProcWaitFile} "f2-let-go" "${WORK_DIR}\f2.ready.done"

  ; Only mutex 1, whose holder exits without releasing it (abandoned).
  !insertmacro Holder m1 abandon-on-open "${M1}"
  ZaraziHelper::WaitZaraziProcessExit
  ${ZhPopRecord} "m1-abandoned"
  ${ProcFileState} "m1-abandoned-before-return" "${WORK_DIR}\m1.ready.done"

  ; Both: "2" without waiting, and no handle kept: once both holders have
  ; let go, the names are gone and the next call gives "1".
  !insertmacro Holder b1 hold-until "${M1}"
  !insertmacro Holder b2 hold-until "${M2}"
  ZaraziHelper::WaitZaraziProcessExit
  ${ZhPopRecord} "both"
  ${ProcFileState} "both-still-held" "${WORK_DIR}\b1.ready.done"
  FileOpen $R6 "${WORK_DIR}\b1.stop" w
  FileClose $R6
  FileOpen $R6 "${WORK_DIR}\b2.stop" w
  FileClose $R6
  ${ProcWaitFile} "b1-let-go" "${WORK_DIR}\b1.ready.done"
  ${ProcWaitFile} "b2-let-go" "${WORK_DIR}\b2.ready.done"
  ${ProcProbe} "m1-after-both" "${M1}"
  ${ProcProbe} "m2-after-both" "${M2}"
  ZaraziHelper::WaitZaraziProcessExit
  ${ZhPopRecord} "after-both"

  ; The private-edition marker.
  ZaraziHelper::FindZaraziProcess
  ${ZhPopRecord} "private-none"
  ${ProcProbe} "private-left-behind" "${PRIVATE}"
  !insertmacro Holder p1 hold-until "${PRIVATE}"
  ZaraziHelper::FindZaraziProcess
  ${ZhPopRecord} "private-held"
  FileOpen $R6 "${WORK_DIR}\p1.stop" w
  FileClose $R6
  ${ProcWaitFile} "p1-let-go" "${WORK_DIR}\p1.ready.done"
  ; Held with an access list that grants nothing, as by another user.
  !insertmacro Holder p2 deny-until "${PRIVATE}"
  ZaraziHelper::FindZaraziProcess
  ${ZhPopRecord} "private-denied"
  FileOpen $R6 "${WORK_DIR}\p2.stop" w
  FileClose $R6
  ${ProcWaitFile} "p2-let-go" "${WORK_DIR}\p2.ready.done"
  ${ZhStackState} "stack-at-end"
  ${ZhEnd}
SectionEnd
