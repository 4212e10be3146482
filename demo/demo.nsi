; A small installer that uses the plug-in the way the Zarazi installer does:
; installer facts, the installer log, and installation events reported to the
; collection service. scripts/demo.sh builds it against the freshly built DLL
; (and the stand-in companion library) and runs it three times.
Unicode true
!addplugindir /x86-unicode "${PLUGIN_DIR}"
!addincludedir "${INCLUDE_DIR}"
!include ZaraziHelper.nsh
!include FileFunc.nsh
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUT_EXE}"
Name "Zarazi demo installer"
InstallDir "$LOCALAPPDATA\ZaraziDemo"

Section
  ; Start the installer log: an hourly file under the user's roaming folder.
  ; This also marks the installer's start: events report "time_consume" from here.
  ZaraziHelper::LogInit "demo_installer"
  ZaraziHelper::LogInfo "demo installer started"

  ; Tell the plug-in what is being installed; later calls use these facts.
  ZaraziHelper::SetPreviousVersion "3.7.9"
  ZaraziHelper::SetCurrentVersion "3.8.0"
  ZaraziHelper::SetPreviousInstallDir "$LOCALAPPDATA\ZaraziOld"
  ZaraziHelper::SetCurrentInstallDir "$INSTDIR" 0
  ZaraziHelper::SetCurrentInstallVersionDir "$INSTDIR\3.8.0"
  ZaraziHelper::SetDevFlag "1"

  ; Reporting is off until the script switches it on.
  ZaraziHelper::SetSendDataReportFlag 1
  ZaraziHelper::SetRidereEventName "install_start"
  ZaraziHelper::UpdateReportData "channel" "demo"
  ZaraziHelper::UpdateReportData "step" "start"
  ; Sends one event with the default fields (version, OS, flags, times,
  ; adapter address, sdk_id) and the parameters above, then waits for it to
  ; be delivered (at most a second); undelivered events wait for a later run.
  ZaraziHelper::LogInfo "sending install_start"
  ZaraziHelper::SendDataReport
  ZaraziHelper::LogInfo "sent install_start"

  ; The demo's "/FAIL=copy" and "/FAIL=finish" stop a run at a step, as a
  ; failing copy or a crash would: the install funnel shows where runs drop.
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/FAIL=" $R1
  ${If} $R1 == "copy"
    ZaraziHelper::LogError "copying the files failed"
    Quit
  ${EndIf}

  ; A check before copying: free space on the target volume.
  ${ZhCheckDiskFreeSpace} "$LOCALAPPDATA" 100 $0
  ZaraziHelper::LogInfo "more than 100 MiB free: $0"

  ; The client's companion library publishes "sdk_id".
  SetOutPath "$INSTDIR\3.8.0"
  File "${COMPANION_DLL}"
  ZaraziHelper::LogInfo "files copied"

  ; Parameters stay set for every later event; "step" is replaced.
  ZaraziHelper::SetRidereEventName "install_finish"
  ZaraziHelper::UpdateReportData "step" "finish"
  ZaraziHelper::UpdateReportData "result" "0"
  ZaraziHelper::LogInfo "sending install_finish"
  ZaraziHelper::SendDataReport
  ZaraziHelper::LogInfo "sent install_finish"
  ${If} $R1 == "finish"
    ZaraziHelper::LogError "the installer ended before its last step"
    Quit
  ${EndIf}

  ; The plug-in's own report: version and overseas flag. The report client
  ; keeps the default fields of earlier reports, so they come along too.
  ZaraziHelper::SetRidereEventName "plugin_loaded"
  ZaraziHelper::LogInfo "sending plugin_loaded"
  ZaraziHelper::SendPluginDataReport
  ZaraziHelper::LogInfo "sent plugin_loaded"

  ZaraziHelper::LogDebug "not written: LogInit sets the threshold to info"
  ZaraziHelper::LogError "an error line, as a script would log a failure"
  ZaraziHelper::LogInfo "demo installer finished"
SectionEnd
