; How long an installer takes to end after its last script line: the system
; time (100 ns since 1601) just before the script ends goes to ${OUT_FILE};
; the caller notes when the process has ended. With REPORT defined the script
; sends one report first, so its end includes the report client's shutdown.
Unicode true
!addplugindir /x86-unicode "${PLUGIN_DIR}"
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUT_EXE}"
Name "zh-bench-exit"

Section
  ZaraziHelper::LogInit "bench_exit"
  ZaraziHelper::SetCurrentVersion "3.8.0"
!ifdef REPORT
  ZaraziHelper::SetSendDataReportFlag 1
  ZaraziHelper::SetRidereEventName "bench_exit"
  ZaraziHelper::SendDataReport
!endif
  System::Call 'kernel32::GetSystemTimeAsFileTime(*l .r0)'
  FileOpen $1 "${OUT_FILE}" w
  FileWrite $1 "$0"
  FileClose $1
SectionEnd
