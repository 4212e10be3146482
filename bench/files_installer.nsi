; Time the installer thread spends removing a tree and checking a digest:
; the plug-in's RemoveDirectoryRecursively beside NSIS's own RMDir /r on the
; same tree, and MD5Check, each call's QueryPerformanceCounter ticks going to
; ${OUT_FILE} as "label ticks" lines after a "frequency <f>" line.
;   MODE rmdir:   RMDir /r "${TREE}"
;   MODE remove:  the plug-in, after LogInit (lines go to the log file)
;   MODE echo:    the plug-in without LogInit (lines echoed to standard output)
;   MODE md5:     MD5Check "${FILE}" "${DIGEST}"
Unicode true
!include LogicLib.nsh
!addplugindir /x86-unicode "${PLUGIN_DIR}"
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUT_EXE}"
Name "zh-bench-files"

Var Out

!macro Timed label call
  System::Call 'kernel32::QueryPerformanceCounter(*l .r1)'
  ${call}
  System::Call 'kernel32::QueryPerformanceCounter(*l .r2)'
  System::Int64Op $2 - $1
  Pop $3
  FileWrite $Out "${label} $3$\n"
!macroend

!macro RemoveCall
  ZaraziHelper::RemoveDirectoryRecursively "${TREE}" ""
!macroend
!macro Md5Call
  ZaraziHelper::MD5Check "${FILE}" "${DIGEST}"
  Pop $4
!macroend

Section
  FileOpen $Out "${OUT_FILE}" w
  System::Call 'kernel32::QueryPerformanceFrequency(*l .r0)'
  FileWrite $Out "frequency $0$\n"
  ; Loaded and kept before the clock starts, as RMDir /r needs no loading.
  ZaraziHelper::SetOverseasFlag
!if "${MODE}" == "rmdir"
  !insertmacro Timed "rmdir" "RMDir /r '${TREE}'"
!else if "${MODE}" == "remove"
  ZaraziHelper::LogInit "bench_files"
  !insertmacro Timed "remove" "!insertmacro RemoveCall"
!else if "${MODE}" == "echo"
  !insertmacro Timed "echo" "!insertmacro RemoveCall"
!else
  ZaraziHelper::LogInit "bench_files"
  !insertmacro Timed "md5" "!insertmacro Md5Call"
  FileWrite $Out "result $4$\n"
!endif
  FileClose $Out
SectionEnd
