; Example installer for the ZaraziHelper plug-in, built from an NSIS folder
; that holds the release package (Plugins\x86-unicode\ZaraziHelper.dll and
; Include\ZaraziHelper.nsh):
;   makensis Example.nsi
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
    ZaraziHelper::LogInfo "example installer finished"
  ${Else}
    ZaraziHelper::LogError "damaged file, digest $3"
  ${EndIf}
  RMDir /r "$INSTDIR"
SectionEnd
