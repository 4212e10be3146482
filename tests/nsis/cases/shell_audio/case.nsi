; StartInstall through the real host. Run by the runner, the installer sees
; no recording device (no ALSA set-up in its HOME); check.sh runs
; the same installer again with ZH_AUDIO_CHILD set, which only calls
; StartInstall, under each machine state of the remaining cases.
!include "${INCLUDE_DIR}\harness.nsh"
!include x64.nsh

!define FX "SOFTWARE\Microsoft\Windows\CurrentVersion\MMDevices\Audio\Capture"
!define SYSFX "{1da5d803-d492-4edd-8c23-e0c0ffee7f0e},5"

Section
  ReadEnvStr $0 ZH_AUDIO_CHILD
  ${If} $0 != ""
    ZaraziHelper::StartInstall
    Quit
  ${EndIf}

  ${ZhBegin}
  ZaraziHelper::LogInit "t_shell_audio"
  ; pre.sh left the endpoint's GUID here and set its value to 0.
  FileOpen $1 "${WORK_DIR}\guid.txt" r
  FileRead $1 $2
  FileClose $1
  ; On a 64-bit host the endpoint keys live in the 64-bit view.
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  ReadRegDWORD $3 HKLM "${FX}\$2\FxProperties" "${SYSFX}"
  ${ZhRecord} "before" "$3"

  ; Pops nothing, pushes nothing.
  Push "keep-me"
  ZaraziHelper::StartInstall
  ${ZhPopRecord} "left-on-stack"
  ${ZhStackState} "after"

  ; A qualifying machine without a recording device: nothing written.
  ReadRegDWORD $3 HKLM "${FX}\$2\FxProperties" "${SYSFX}"
  ${ZhRecord} "no-device-value" "$3"
  ${ZhEnd}
SectionEnd
