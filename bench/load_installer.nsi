; One silent installer of three for scripts/bench-load.sh: with ZH it calls
; one trivial export of the plug-in (so the plug-in is extracted and loaded),
; with SYSTEM one System::Call (NSIS's own plug-in, the peer), with neither
; nothing at all (the floor: the installer's own start and end); with
; EXTRACT only the DLL's file written into the plug-ins folder, as NSIS
; extracts a plug-in before it loads it (the part of the load its size makes).
Unicode true
!ifdef ZH
!addplugindir /x86-unicode "${PLUGIN_DIR}"
!endif
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUT_EXE}"
Name "zh-bench-load"

Section
!ifdef ZH
  ZaraziHelper::SetDevFlag "1"
!endif
!ifdef EXTRACT
  InitPluginsDir
  File "/oname=$PLUGINSDIR\ZaraziHelper.dll" "${PLUGIN_DIR}\ZaraziHelper.dll"
!endif
!ifdef SYSTEM
  System::Call 'kernel32::GetTickCount() i .r0'
!endif
SectionEnd
