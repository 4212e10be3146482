; KillProcessByName with the publisher check ends only the publisher's
; program; without it, every namesake.
!include "${INCLUDE_DIR}\harness.nsh"
!include "${INCLUDE_DIR}\proc_common.nsh"

!macro Start kind
  Exec '"${WORK_DIR}\${kind}\pkp_sleeper.exe" "Local\pkp_${kind}" "${WORK_DIR}\${kind}.ready"'
  ${ProcWaitFile} "${kind}-started" "${WORK_DIR}\${kind}.ready"
!macroend

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_proc_kill_publisher"
  !insertmacro Start publisher
  !insertmacro Start other
  !insertmacro Start untrusted
  !insertmacro Start unsigned
  !insertmacro Start tampered

  ZaraziHelper::KillProcessByName "PKP_Sleeper.exe" 1
  ${ProcProbe} "publisher-after-check" "Local\pkp_publisher"
  ${ProcProbe} "other-after-check" "Local\pkp_other"
  ${ProcProbe} "untrusted-after-check" "Local\pkp_untrusted"
  ${ProcProbe} "unsigned-after-check" "Local\pkp_unsigned"
  ${ProcProbe} "tampered-after-check" "Local\pkp_tampered"

  ZaraziHelper::KillProcessByName "pkp_sleeper.exe" 0
  ${ProcProbe} "other-after-all" "Local\pkp_other"
  ${ProcProbe} "untrusted-after-all" "Local\pkp_untrusted"
  ${ProcProbe} "unsigned-after-all" "Local\pkp_unsigned"
  ${ProcProbe} "tampered-after-all" "Local\pkp_tampered"
  ${ZhStackState} "stack-at-end"
  ${ZhEnd}
SectionEnd
