; An ANSI installer that loads the plug-in through !addplugindir without
; /x86-unicode (and without the include file, which would stop the build):
; the plug-in cannot read its byte strings, and says so once in the log. The
; amd64-unicode host has no ANSI form: there the same script is Unicode and
; must give no such warning.
!ifndef NSIS_AMD64
  Unicode false
!endif
!addplugindir "${PLUGIN_DIR}"
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUT_EXE}"
Name "zh-acceptance"

Section
  FileOpen $9 "$EXEDIR\results.txt" w
  ZaraziHelper::LogInit "t_misuse_ansi"
  ZaraziHelper::LogInfo "first"
  ZaraziHelper::FindProcessByName "no_such_process.exe"
  Pop $0
  ZaraziHelper::LogInfo "second"
  ; "ran=yes" as UTF-16 with its mark, as the harness writes results (an
  ; ANSI installer has no FileWriteUTF16LE), byte by byte.
  !macro Bytes
    FileWriteByte $9 255
    FileWriteByte $9 254
    FileWriteByte $9 114
    FileWriteByte $9 0
    FileWriteByte $9 97
    FileWriteByte $9 0
    FileWriteByte $9 110
    FileWriteByte $9 0
    FileWriteByte $9 61
    FileWriteByte $9 0
    FileWriteByte $9 121
    FileWriteByte $9 0
    FileWriteByte $9 101
    FileWriteByte $9 0
    FileWriteByte $9 115
    FileWriteByte $9 0
    FileWriteByte $9 13
    FileWriteByte $9 0
    FileWriteByte $9 10
    FileWriteByte $9 0
  !macroend
  !insertmacro Bytes
  FileClose $9
SectionEnd
