; Another module of the installer has loaded libgcc's DLL (a plug-in built
; with the shared runtime, say) before the plug-in loads. The plug-in's own
; unwinder must still know its code: a damaged store makes SQLite throw inside
; the send, which the store catches to set the file aside and start a new one.
; pre.sh puts the x86 toolchain's libgcc_s_dw2-1.dll in the work folder (a
; 64-bit installer cannot load it; its plug-in unwinds by its own tables).
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ; LOAD_WITH_ALTERED_SEARCH_PATH: its winpthread DLL lies beside it.
  System::Call 'kernel32::LoadLibraryExW(w "${WORK_DIR}\libgcc_s_dw2-1.dll", p 0, i 8) p .r0'
  ${If} $0 P<> 0
    StrCpy $1 "loaded"
  ${Else}
    StrCpy $1 "not-loaded"
  ${EndIf}
  FileOpen $2 "${WORK_DIR}\libgcc.txt" w
  FileWrite $2 $1
  FileClose $2
  ZaraziHelper::LogInit "t_report_foreign_unwinder"
  ZaraziHelper::SetCurrentVersion "3.8.0"
  ZaraziHelper::SetSendDataReportFlag 1
  ZaraziHelper::SetRidereEventName "after_damage"
  ZaraziHelper::SendDataReport
  ${ZhRecord} "run" "finished"
  ${ZhEnd}
SectionEnd
