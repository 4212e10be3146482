; One installer round of the fault matrix: SENDS send cycles, each event
; carrying its own marker in "fm_mark" so that the harness can tell what was
; reported from what the service received. Run as
;   round.exe /S /MARK=<text> /SENDS=<n> /OUT=<Windows path> [/TEMP=<folder>]
; Before each send it writes "reported <mark>-<i>"; after it "blocked
; <mark>-<i> <ticks>" with the QueryPerformanceCounter ticks the installer
; thread spent in SendDataReport. The first line is "frequency <ticks/s>".
; With /BIG=<Windows path> the events are large: the file holds a count K,
; K parameter values (set once, they persist), a tail value and one tail
; length a line, one for each send; each event is then named after its
; marker and carries the tail cut to that length, and the installer log
; (fm_round) says which ones were refused as too large.
; /TEMP= gives the installer a temporary folder of its own before its first
; plug-in call: NSIS makes its plug-ins folder there from a temporary name
; that it deletes before making the folder, and of installers started at the
; same moment in one folder, one may take another's name in between; the
; other then quits with exit code 2 before any plug-in has run.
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
Var Big
Var Tail

Section
  ${GetParameters} $R0
  ${GetOptions} $R0 "/MARK=" $Mark
  ${GetOptions} $R0 "/SENDS=" $Sends
  ${GetOptions} $R0 "/OUT=" $R1
  ${GetOptions} $R0 "/TEMP=" $R3
  ${If} $R3 != ""
    CreateDirectory $R3
    UnsafeStrCpy $TEMP $R3
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/BIG=" $R3
  ${IfNot} ${Errors}
    ZaraziHelper::LogInit "fm_round"
    FileOpen $Big $R3 r
    FileRead $Big $R4
    IntOp $R4 $R4 + 0
    ${For} $R5 1 $R4
      FileRead $Big $R6
      StrCpy $R6 $R6 1000
      ZaraziHelper::UpdateReportData "big$R5" "$R6"
    ${Next}
    FileRead $Big $Tail
    StrCpy $Tail $Tail 1000
  ${EndIf}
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
    ${If} $Big != ""
      FileRead $Big $R7
      IntOp $R7 $R7 + 0
      StrCpy $R8 $Tail $R7
      ZaraziHelper::UpdateReportData "tail" "$R8"
      ZaraziHelper::SetRidereEventName "fm_$Mark-$R2"
    ${EndIf}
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
