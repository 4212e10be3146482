; FindProcessByName and KillProcessByName without the publisher check.
!include "${INCLUDE_DIR}\harness.nsh"
!include "${INCLUDE_DIR}\proc_common.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_proc_find_kill"
  ZaraziHelper::FindProcessByName ""
  ${ZhPopRecord} "find-empty-name"
  ZaraziHelper::FindProcessByName "pfk_sleeper.exe"
  ${ZhPopRecord} "find-before-start"

  Exec '"${WORK_DIR}\a\pfk_sleeper.exe" "Local\pfk_alive_a" "${WORK_DIR}\a.ready"'
  Exec '"${WORK_DIR}\b\pfk_sleeper.exe" "Local\pfk_alive_b" "${WORK_DIR}\b.ready"'
  ${ProcWaitFile} "a-started" "${WORK_DIR}\a.ready"
  ${ProcWaitFile} "b-started" "${WORK_DIR}\b.ready"

  ZaraziHelper::FindProcessByName "PFK_Sleeper.EXE"
  ${ZhPopRecord} "find-any-case"
  ZaraziHelper::FindProcessByName "pfk_sleeper"
  ${ZhPopRecord} "find-partial-name"
  ; The installer never counts itself.
  ZaraziHelper::FindProcessByName "proc_find_kill.exe"
  ${ZhPopRecord} "find-self"

  ; KillProcessByName pushes nothing and never ends the installer.
  Push "under"
  ZaraziHelper::KillProcessByName "PROC_FIND_KILL.EXE" 0
  ${ZhPopRecord} "kill-self-left"
  ${ZhRecord} "installer-survived" "yes"
  ; An empty name stops after taking both arguments.
  Push "under"
  ZaraziHelper::KillProcessByName "" 0
  ${ZhPopRecord} "kill-empty-left"
  ${ProcProbe} "a-after-empty-kill" "Local\pfk_alive_a"

  ; Every process of the name ends, not only the first.
  ZaraziHelper::KillProcessByName "PFK_SLEEPER.exe" 0
  ${ZhStackState} "kill-pushes-nothing"
  ${ProcProbe} "a-after-kill" "Local\pfk_alive_a"
  ${ProcProbe} "b-after-kill" "Local\pfk_alive_b"
  ZaraziHelper::FindProcessByName "pfk_sleeper.exe"
  ${ZhPopRecord} "find-after-kill"

  ; A name outside ASCII, asked for in another letter case: found and ended
  ; as the system compares file names.
  Exec '"${WORK_DIR}\c\клиент_pfk.exe" "Local\pfk_alive_c" "${WORK_DIR}\c.ready"'
  ${ProcWaitFile} "c-started" "${WORK_DIR}\c.ready"
  ZaraziHelper::FindProcessByName "КЛИЕНТ_PFK.EXE"
  ${ZhPopRecord} "find-cyrillic-other-case"
  ZaraziHelper::KillProcessByName "Клиент_PFK.exe" 0
  ${ProcProbe} "c-after-kill" "Local\pfk_alive_c"
  ${ZhEnd}
SectionEnd
