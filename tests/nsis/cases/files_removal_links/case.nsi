; A link above the folder to remove, in the user's folder and outside it: the
; walk from the root meets the link and stops; nothing it leads to is
; emptied. The system folder named by its volume, its device, or a drive's
; administrative share is refused or never reached.
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_files_removal_links"
  ; pre.sh made ...\ZaraziPrivate\t_removal_links a link to the Windows folder.
  ZaraziHelper::RemoveDirectoryRecursively "$APPDATA\Ruzavor\ZaraziPrivate\t_removal_links\zh_victim" ""
  ZaraziHelper::RemoveDirectoryRecursively "$APPDATA\Ruzavor\ZaraziPrivate\t_removal_links\zh_victim\deep" ""
  ; Two levels above, outside the user's folders.
  ZaraziHelper::RemoveDirectoryRecursively "${WORK_DIR}\tree\a\b\c" ""
  ${ZhStackState} "links-push-nothing"

  System::Call 'kernel32::GetVolumeNameForVolumeMountPointW(w "C:\", w .r1, i 260) i .r0'
  ${ZhRecord} "volume-name" "$0"
  ZaraziHelper::RemoveDirectoryRecursively "$1Windows" ""
  System::Call 'kernel32::QueryDosDeviceW(w "C:", w .r2, i 260) i .r0'
  ZaraziHelper::RemoveDirectoryRecursively "\\?\GLOBALROOT$2\Windows" ""
  ZaraziHelper::RemoveDirectoryRecursively "\\localhost\C$\Windows" ""
  ZaraziHelper::RemoveDirectoryRecursively "\\?\UNC\127.0.0.1\c$\Windows" ""
  ${ZhStackState} "spellings-push-nothing"

  ; A plain tree beside them still goes.
  ZaraziHelper::RemoveDirectoryRecursively "${WORK_DIR}\plain" ""
  ${If} ${FileExists} "${WORK_DIR}\plain\*.*"
    ${ZhRecord} "plain" "still-there"
  ${Else}
    ${ZhRecord} "plain" "gone"
  ${EndIf}
  ${ZhEnd}
SectionEnd
