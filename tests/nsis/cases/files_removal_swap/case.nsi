; A member listed as a plain directory is swapped for a link to a folder
; outside the tree while the removal is busy with an earlier member: the
; link's target must not be emptied.
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_files_removal_swap"
  ZaraziHelper::RemoveDirectoryRecursively "${WORK_DIR}\tree" ""
  ${ZhStackState} "after-remove"
  ${ZhEnd}
SectionEnd
