; Events at the frame limit. pre.sh wrote values.txt: a count N, a length
; P, N + 2 lines of 1,000 characters, then the tail lengths to send. Every
; event carries the same N parameters of 1,000 bytes and one of P (they persist
; from one send to the next) and a "tail" of the line's length: across the
; lengths the packet passes the frame limit. Last one event with a key and a
; value too long to send, which are left out. The service is down: what is accepted waits in
; the database, and check.sh runs the installer again with the service up
; (marked by the file second_run) to send it.
!include "${INCLUDE_DIR}\harness.nsh"

Var Values
Var Line
Var Count

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_report_frame_limit"
  ZaraziHelper::SetCurrentVersion "3.8.0"
  ZaraziHelper::SetSendDataReportFlag 1
  ${If} ${FileExists} "${WORK_DIR}\second_run"
    ; Each send's run delivers a share of the waiting rows before its stop.
    ${For} $R2 1 12
      ZaraziHelper::SetRidereEventName "flush_$R2"
      ZaraziHelper::SendDataReport
    ${Next}
    ${ZhRecord} "run" "second"
  ${Else}
    FileOpen $Values "${WORK_DIR}\values.txt" r
    FileRead $Values $R6
    IntOp $R6 $R6 + 0
    FileRead $Values $R7
    IntOp $R7 $R7 + 0
    ${For} $R2 1 $R6
      FileRead $Values $Line
      StrCpy $Line $Line 1000
      ZaraziHelper::UpdateReportData "p$R2" "$Line"
    ${Next}
    FileRead $Values $Line
    StrCpy $Line $Line $R7
    ZaraziHelper::UpdateReportData "pad" "$Line"
    FileRead $Values $R4
    StrCpy $R4 $R4 1000
    StrCpy $Count 0
    ${Do}
      ClearErrors
      FileRead $Values $Line
      ${If} ${Errors}
        ${Break}
      ${EndIf}
      IntOp $Line $Line + 0
      StrCpy $R5 $R4 $Line
      ZaraziHelper::UpdateReportData "tail" "$R5"
      ZaraziHelper::SetRidereEventName "near_$Line"
      ZaraziHelper::SendDataReport
      IntOp $Count $Count + 1
    ${Loop}
    FileClose $Values
    ; Last: the parameters persist, and a later event would leave them out too.
    ; The big ones are replaced by short values first.
    ${For} $R2 1 $R6
      ZaraziHelper::UpdateReportData "p$R2" "$R2"
    ${Next}
    ZaraziHelper::UpdateReportData "pad" ""
    ZaraziHelper::UpdateReportData "tail" ""
    ; 400 CJK characters are 1,200 bytes; a key of 65 letters.
    StrCpy $R3 ""
    ${For} $R2 1 400
      StrCpy $R3 "$R3中"
    ${Next}
    ZaraziHelper::UpdateReportData "cjk_value" "$R3"
    ZaraziHelper::UpdateReportData "key_of_sixty_five_bytes_aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa" "v"
    ZaraziHelper::UpdateReportData "kept" "yes"
    ZaraziHelper::SetRidereEventName "left_out"
    ZaraziHelper::SendDataReport

    ${ZhRecord} "sent" "$Count"
    ${ZhRecord} "run" "first"
  ${EndIf}
  ${ZhEnd}
SectionEnd
