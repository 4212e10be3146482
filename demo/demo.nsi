; A small installer that uses the plug-in the way the Zarazi installer does.
; scripts/demo.sh builds it against the freshly built DLL and runs it.
Unicode true
!addplugindir /x86-unicode "${PLUGIN_DIR}"
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUT_EXE}"
Name "Zarazi demo installer"
InstallDir "$LOCALAPPDATA\ZaraziDemo"

Section
  ; Start the installer log: an hourly file under the user's roaming folder.
  ZaraziHelper::LogInit "demo_installer"
  ZaraziHelper::LogInfo "demo installer started"

  ; Tell the plug-in what is being installed; later calls use these facts.
  ZaraziHelper::SetPreviousVersion "3.7.9"
  ZaraziHelper::SetCurrentVersion "3.8.0"
  ZaraziHelper::SetPreviousInstallDir "$LOCALAPPDATA\ZaraziOld"
  ZaraziHelper::SetCurrentInstallDir "$INSTDIR" 0
  ZaraziHelper::SetCurrentInstallVersionDir "$INSTDIR\3.8.0"
  ZaraziHelper::SetDevFlag "1"

  ZaraziHelper::LogDebug "not written: LogInit sets the threshold to info"
  ZaraziHelper::LogError "an error line, as a script would log a failure"
  ZaraziHelper::LogInfo "demo installer finished"
SectionEnd
