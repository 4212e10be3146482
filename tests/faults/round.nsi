; One installer round of the fault matrix: SENDS send cycles, each event
; carrying its own marker in "fm_mark" so that the harness can tell what was
; reported from what the service received. Run as
;   round.exe /S /MARK=<text> /SENDS=<n> /OUT=<Windows path>
; Before each send it writes "reported <mark>-<i>"; after it "blocked
; <mark>-<i> <ticks>" with the QueryPerformanceCounter ticks the installer
; thread spent in SendDataReport. The first line is "frequency <ticks/s>".
Unicode true
!include LogicLib.nsh
!include FileFunc.nsh
!addplugindir /x86-unicode "${PLUGIN_DIR}"
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUT_EXE}"
Name "zh-fault-round"

Var Out
Var Mark
Var Sends

Section
  ${GetParameters} $R0
  ${GetOptions} $R0 "/MARK=" $Mark
  ${GetOptions} $R0 "/SENDS=" $Sends
  ${GetOptions} $R0 "/OUT=" $R1
  IntCmp $Sends 0 0 0 +2
    StrCpy $Sends 1
  FileOpen $Out $R1 w
  System::Call 'kernel32::QueryPerformanceFrequency(*l .r0)'
  FileWrite $Out "frequency $0$\n"
  ZaraziHelper::SetCurrentVersion "3.8.0"
  ZaraziHelper::SetSendDataReportFlag 1
  ZaraziHelper::SetRidereEventName "fault_round"
  ${For} $R2 1 $Sends
    ZaraziHelper::UpdateReportData "fm_mark" "$Mark-$R2"
    FileWrite $Out "reported $Mark-$R2$\n"
    System::Call 'kernel32::QueryPerformanceCounter(*l .r1)'
    ZaraziHelper::SendDataReport
    System::Call 'kernel32::QueryPerformanceCounter(*l .r2)'
    System::Int64Op $2 - $1
    Pop $3
    FileWrite $Out "blocked $Mark-$R2 $3$\n"
  ${Next}
  FileWrite $Out "done$\n"
  FileClose $Out
SectionEnd
