; Pinned taskbar shortcuts follow the client into its new folder.
!include "${INCLUDE_DIR}\harness.nsh"

!define PINNED "$APPDATA\Microsoft\Internet Explorer\Quick Launch\User Pinned\TaskBar"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_files_taskbar"
  CreateDirectory "${PINNED}\subdir"
  CreateShortcut "${PINNED}\Zarazi.lnk" "${WORK_DIR}\old\zurirideve.exe"
  CreateShortcut "${PINNED}\ZaraziCase.lnk" "${WORK_DIR}\OLD\ZuriRideve.EXE"
  CreateShortcut "${PINNED}\Renamed.dat" "${WORK_DIR}\old\zurirideve.exe"
  CreateShortcut "${PINNED}\Other.lnk" "${WORK_DIR}\other\app.exe"
  CreateShortcut "${PINNED}\subdir\Nested.lnk" "${WORK_DIR}\old\zurirideve.exe"
  FileOpen $1 "${PINNED}\notes.txt" w
  FileWrite $1 "not a shortcut"
  FileClose $1

  ; A first installation: no previous folder, nothing is touched.
  ZaraziHelper::SetCurrentInstallDir "${WORK_DIR}\new" 0
  ZaraziHelper::UpdatePinnedTaskbar
  ${ZhStackState} "first-install-stack"
  CreateDirectory "${WORK_DIR}\snap"
  CopyFiles /SILENT "${PINNED}\*.*" "${WORK_DIR}\snap"

  ZaraziHelper::SetPreviousInstallDir "${WORK_DIR}\old"
  Push "left-alone"
  ZaraziHelper::UpdatePinnedTaskbar
  ${ZhPopRecord} "upgrade-stack"
  ${ZhStackState} "upgrade-rest"

  ; A repair with both folders equal rewrites the matching links in place.
  ZaraziHelper::SetPreviousInstallDir "${WORK_DIR}\new"
  ZaraziHelper::UpdatePinnedTaskbar
  ${ZhEnd}
SectionEnd
