; Time the installer thread spends in one plug-in call: SendDataReport with
; reporting on (a whole send cycle), beside the same export with reporting
; off (the floor of a plug-in call). Each call's QueryPerformanceCounter ticks
; go to ${OUT_FILE} as "label ticks" lines; the first line is the frequency.
Unicode true
!include LogicLib.nsh
!addplugindir /x86-unicode "${PLUGIN_DIR}"
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUT_EXE}"
Name "zh-bench"

Var Out

!macro Timed label call
  System::Call 'kernel32::QueryPerformanceCounter(*l .r1)'
  ${call}
  System::Call 'kernel32::QueryPerformanceCounter(*l .r2)'
  System::Int64Op $2 - $1
  Pop $3
  FileWrite $Out "${label} $3$\n"
!macroend

Section
  FileOpen $Out "${OUT_FILE}" w
  System::Call 'kernel32::QueryPerformanceFrequency(*l .r0)'
  FileWrite $Out "frequency $0$\n"
  ZaraziHelper::LogInit "bench_installer"
  ZaraziHelper::SetCurrentVersion "3.8.0"
  ZaraziHelper::SetRidereEventName "bench_event"
  ZaraziHelper::UpdateReportData "step" "bench"
  ; Off: the call returns at once.
  ${For} $R0 1 ${CALLS}
    !insertmacro Timed "floor" "ZaraziHelper::SendDataReport"
  ${Next}
  ZaraziHelper::SetSendDataReportFlag 1
  ${For} $R0 1 ${CALLS}
    !insertmacro Timed "send" "ZaraziHelper::SendDataReport"
  ${Next}
  FileClose $Out
SectionEnd
