; An uninstaller removes the application's folder in the user's roaming
; folder, which the user has replaced by a link to a machine folder: nothing
; outside the user's folders may be emptied.
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::RemoveDirectoryRecursively "$APPDATA\ZhRootPub\App" ""
  ${ZhStackState} "stack"
  ${ZhEnd}
SectionEnd
