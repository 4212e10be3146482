; Removal never reaches outside what it was given: volume roots, the system's
; own folders however spelled, and a path that is itself a link are refused.
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_files_removal_guard"

  ; R: is a drive of this case alone (pre.sh maps it to a work folder).
  ZaraziHelper::RemoveDirectoryRecursively "R:\" ""
  ZaraziHelper::RemoveDirectoryRecursively "r:/" ""
  ZaraziHelper::RemoveDirectoryRecursively "\\?\R:\" ""
  ZaraziHelper::RemoveDirectoryRecursively "R:\sub\.." ""
  ZaraziHelper::RemoveDirectoryRecursively "R:\\sub\\..\\" ""
  ${ZhStackState} "roots-push-nothing"

  ; The system's folders, each in another spelling.
  ZaraziHelper::RemoveDirectoryRecursively "$WINDIR\" ""
  ZaraziHelper::RemoveDirectoryRecursively "$SYSDIR\drivers\..\." ""
  ZaraziHelper::RemoveDirectoryRecursively "c:/WINDOWS/System32/" ""
  GetFullPathName /SHORT $0 "$PROGRAMFILES"
  ZaraziHelper::RemoveDirectoryRecursively "$0" ""
  ZaraziHelper::RemoveDirectoryRecursively "$PROFILE" ""
  ZaraziHelper::RemoveDirectoryRecursively "$PROFILE\.." ""
  ${ZhStackState} "system-push-nothing"

  ; Named through a link: the link's target is not emptied.
  ZaraziHelper::RemoveDirectoryRecursively "${WORK_DIR}\toplink" ""
  ZaraziHelper::RemoveDirectoryRecursively "${WORK_DIR}\toplink\" ""
  ${ZhStackState} "link-push-nothing"

  ; An ordinary tree beside them still goes.
  ZaraziHelper::RemoveDirectoryRecursively "${WORK_DIR}\plain" ""
  ${If} ${FileExists} "${WORK_DIR}\plain\*.*"
    ${ZhRecord} "plain" "still-there"
  ${Else}
    ${ZhRecord} "plain" "gone"
  ${EndIf}
  ${ZhEnd}
SectionEnd
