; KillZaraziProcess: every client program ends; only "true" closes the
; windows of zurirideve.exe first.
!include "${INCLUDE_DIR}\harness.nsh"
!include "${INCLUDE_DIR}\proc_common.nsh"

!macro StartSleeper name tag
  Exec '"${WORK_DIR}\${name}" "Local\pzk_${tag}" "${WORK_DIR}\${tag}.ready"'
  ${ProcWaitFile} "${tag}-started" "${WORK_DIR}\${tag}.ready"
!macroend

!macro StartWindow tag
  Exec '"${WORK_DIR}\zurirideve\zurirideve.exe" "${WORK_DIR}\${tag}.ready" "${WORK_DIR}\${tag}.closed"'
  ${ProcWaitFile} "${tag}-started" "${WORK_DIR}\${tag}.ready"
!macroend

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_proc_zarazi_kill"
  ; No client runs: "0", and an empty stack is fine.
  ${ZhDrain}
  ZaraziHelper::KillZaraziProcess
  ${ZhPopRecord} "none-running"
  ${ZhStackState} "none-running-stack"

  ; "True" is not the switch: the window is not asked to close.
  !insertmacro StartSleeper "zaraziapp_new\zaraziapp_new.exe" app
  !insertmacro StartSleeper "veruvivu\veruvivu.exe" veru
  !insertmacro StartSleeper "upper\VeruVivu.EXE" upper
  !insertmacro StartSleeper "near\veruvivu2.exe" near
  !insertmacro StartWindow w1
  ZaraziHelper::KillZaraziProcess "True"
  ${ZhPopRecord} "kill-True"
  ${ProcFileState} "w1-window-closed" "${WORK_DIR}\w1.closed"
  ${ProcProbe} "app-after" "Local\pzk_app"
  ${ProcProbe} "veru-after" "Local\pzk_veru"
  ${ProcProbe} "upper-after" "Local\pzk_upper"
  ${ProcProbe} "near-after" "Local\pzk_near"
  ZaraziHelper::FindProcessByName "zurirideve.exe"
  ${ZhPopRecord} "w1-running"

  ; "true": the window gets its close message before the termination.
  !insertmacro StartWindow w2
  !insertmacro StartSleeper "ravuzovodev\ravuzovodev.exe" ravu
  Push "under"
  ZaraziHelper::KillZaraziProcess "true"
  ${ZhPopRecord} "kill-true"
  ${ZhPopRecord} "kill-true-under"
  ${ProcFileState} "w2-window-closed" "${WORK_DIR}\w2.closed"
  ${ProcProbe} "ravu-after" "Local\pzk_ravu"

  ; "1" is not the switch either.
  !insertmacro StartWindow w3
  ZaraziHelper::KillZaraziProcess "1"
  ${ZhPopRecord} "kill-1"
  ${ProcFileState} "w3-window-closed" "${WORK_DIR}\w3.closed"

  ; An empty stack pops nothing and still ends every client program.
  !insertmacro StartWindow w4
  !insertmacro StartSleeper "zaraziplauncher\zaraziplauncher.exe" launcher
  ${ZhDrain}
  ZaraziHelper::KillZaraziProcess
  ${ZhPopRecord} "kill-empty-stack"
  ${ZhStackState} "kill-empty-stack-after"
  ${ProcFileState} "w4-window-closed" "${WORK_DIR}\w4.closed"
  ${ProcProbe} "launcher-after" "Local\pzk_launcher"

  ; Nothing left to open: "0" again.
  ZaraziHelper::KillZaraziProcess "true"
  ${ZhPopRecord} "nothing-left"
  ; The near-miss name is still running; end it by its own name.
  ZaraziHelper::KillProcessByName "veruvivu2.exe" 0
  ${ProcProbe} "near-cleanup" "Local\pzk_near"
  ${ZhEnd}
SectionEnd
