; Example installer for the ZaraziHelper plug-in, built from an NSIS folder
; that holds the release package (Plugins\x86-unicode\ZaraziHelper.dll,
; Plugins\amd64-unicode\ZaraziHelper.dll and Include\ZaraziHelper.nsh):
;   makensis Example.nsi                          (a 32-bit installer)
;   makensis "-XTarget amd64-unicode" Example.nsi (a 64-bit one)
; It installs nothing; it shows the calls an installer makes before and while
; it copies files, with the results popped the safe way.
Unicode true
!include ZaraziHelper.nsh

Name "ZaraziHelper example"
OutFile "ZaraziHelperExample.exe"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\ZaraziHelperExample"

Section
  ZaraziHelper::LogInit "zh_example"          ; %APPDATA%\Ruzavor\ZaraziPrivate\Global\Logs\zh_example_*.log
  ZaraziHelper::SetCurrentVersion "3.8.0"
  ZaraziHelper::SetCurrentInstallDir "$INSTDIR" 0

  ; Room for the files: more than 50 MiB free on the volume they go to.
  ${IfNot} "$LOCALAPPDATA" ${ZhDiskHasFreeMB} 50
    ZaraziHelper::LogError "not enough disk space"
    Abort
  ${EndIf}

  ; The client must not run while its files are replaced.
  ${If} ${ZhProcessRunning} "zurirideve.exe"
    ${ZhKillZaraziProcess} "true" $0
    ZaraziHelper::LogInfo "client ended: $0"
  ${EndIf}

  ; A file written, then checked against its digest (upper-case hex).
  CreateDirectory "$INSTDIR"
  FileOpen $1 "$INSTDIR\abc.txt" w
  FileWrite $1 "abc"
  FileClose $1
  ${ZhMD5Check} "$INSTDIR\abc.txt" "900150983CD24FB0D6963F7D28E17F72" $2 $3
  ${If} $2 == ${ZH_MD5_MATCH}
    StrCpy $4 "0"
  ${Else}
    ZaraziHelper::LogError "damaged file, digest $3"
    StrCpy $4 "1"
  ${EndIf}
  RMDir /r "$INSTDIR"

  ; The outcome as an event to the collection service (Bin\zh_collector.exe
  ; shows what a development build sends; an event that cannot be delivered
  ; waits for a later run, and Bin\zh_inspect.exe lists what waits).
  ZaraziHelper::SetSendDataReportFlag 1
  ZaraziHelper::SetRidereEventName "install_finish"
  ZaraziHelper::UpdateReportData "result" $4
  ZaraziHelper::SendDataReport
  ZaraziHelper::LogInfo "example installer finished"
SectionEnd
