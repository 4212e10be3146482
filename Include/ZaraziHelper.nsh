; ZaraziHelper.nsh: macros for the ZaraziHelper plug-in.
;
;   Unicode true                ; before this include
;   !include ZaraziHelper.nsh
;
; Every macro takes its arguments in the order of the plug-in call and writes
; each result into the variables named after them, so the stack is left as it
; was whatever the outcome. Yes/no answers are LogicLib tests as well:
;
;   ${If} ${ZhProcessRunning} "zurirideve.exe"
;   ${If} "$INSTDIR\app.exe" ${ZhMD5Matches} "900150983CD24FB0D6963F7D28E17F72"
;   ${IfNot} "$INSTDIR" ${ZhDiskHasFreeMB} 500
;
; The reference (Docs\reference.md) describes every export; this file only
; wraps the calls whose results need care.

!ifndef ZARAZIHELPER_NSH
!define ZARAZIHELPER_NSH

; The plug-in is a Unicode DLL. An ANSI installer would hand it byte strings
; and read its answers as bytes: wrong results, garbled file names.
!ifndef NSIS_UNICODE
  !error "ZaraziHelper needs a Unicode installer: put 'Unicode true' before '!include ZaraziHelper.nsh' (targets x86-unicode or amd64-unicode)"
!endif
!if "${NSIS_CHAR_SIZE}" != "2"
  !error "ZaraziHelper needs a Unicode installer (x86-unicode or amd64-unicode)"
!endif
!ifdef NSIS_AMD64
  !define ZH_PLUGIN_TARGET "amd64-unicode"
!else
  !if "${NSIS_PTR_SIZE}" != "4"
    !error "ZaraziHelper is built for x86-unicode and amd64-unicode only"
  !endif
  !define ZH_PLUGIN_TARGET "x86-unicode"
!endif

!include LogicLib.nsh

; Checked again by every macro below, where it is used: a script that turns
; ANSI after this include (Unicode false, Target x86-ansi) is stopped there
; too. A plain ZaraziHelper:: call cannot be checked at build time; the
; plug-in then logs a warning at its first call.
!macro _ZhUnicodeOnly
  !ifndef NSIS_UNICODE
    !error "ZaraziHelper needs a Unicode installer: 'Unicode false' or an ANSI target after '!include ZaraziHelper.nsh' (the plug-in is x86-unicode or amd64-unicode)"
  !endif
!macroend

; ---- result codes -------------------------------------------------------
!define ZH_MD5_MATCH 0          ; MD5Check: digest equals the expected text
!define ZH_MD5_MISMATCH 1       ; exists, but unreadable or another digest
!define ZH_MD5_MISSING 2        ; no such file
!define ZH_WAIT_MUTEX 1         ; WaitForMultipleHandles: the mutex came first
!define ZH_WAIT_EVENT 2         ;   the event was signalled
!define ZH_WAIT_TIMEOUT 3       ;   the time-out elapsed
!define ZH_WAIT_FAILED 4        ;   an object is missing, or the wait failed
!define ZH_EXEC_FAILED 0        ; ShellExec: the shell could not start it
!define ZH_EXEC_STARTED 1       ;   started (not waited for)
!define ZH_EXEC_NOT_PUBLISHER 2 ;   not signed by the expected publisher

; ---- file digest ----------------------------------------------------------
; MD5Check pushes one value on a match and four otherwise. This pops them
; all: $code is 0, 1 or 2; $computed is the file's digest (upper case; empty
; on a match, for a missing file or when the file could not be read).
!macro ZhMD5Check _file _expected _code _computed
  !insertmacro _ZhUnicodeOnly
  ZaraziHelper::MD5Check `${_file}` `${_expected}`
  Pop ${_code}
  StrCpy ${_computed} ""
  ${If} ${_code} != 0
    Pop ${_computed} ; the path
    Pop ${_computed} ; the expected text
    Pop ${_computed} ; the computed text
  ${EndIf}
!macroend
!define ZhMD5Check "!insertmacro ZhMD5Check"

!macro _ZhMD5Matches _file _expected _t _f
  !insertmacro _LOGICLIB_TEMP
  !insertmacro _ZhUnicodeOnly
  ZaraziHelper::MD5Check `${_file}` `${_expected}`
  Pop $_LOGICLIB_TEMP
  StrCmp $_LOGICLIB_TEMP 0 +4
  Pop $_LOGICLIB_TEMP
  Pop $_LOGICLIB_TEMP
  Pop $_LOGICLIB_TEMP ; a digest or empty: as text, never "0"
  !insertmacro _== $_LOGICLIB_TEMP 0 `${_t}` `${_f}`
!macroend
; ${If} FILE ${ZhMD5Matches} DIGEST: true only for an exact match (the digest
; in upper case).
!define ZhMD5Matches "ZhMD5Matches"

; ---- disk space -----------------------------------------------------------
; $result: 1 when more than _mb mebibytes are free for this user, else 0.
!macro ZhCheckDiskFreeSpace _path _mb _result
  !insertmacro _ZhUnicodeOnly
  ZaraziHelper::CheckDiskFreeSpace `${_path}` `${_mb}`
  Pop ${_result}
!macroend
!define ZhCheckDiskFreeSpace "!insertmacro ZhCheckDiskFreeSpace"

; ---- processes ------------------------------------------------------------
; $result: 1 when another process has that executable name (case ignored).
!macro ZhFindProcessByName _name _result
  !insertmacro _ZhUnicodeOnly
  ZaraziHelper::FindProcessByName `${_name}`
  Pop ${_result}
!macroend
!define ZhFindProcessByName "!insertmacro ZhFindProcessByName"

; $result: 1 when the client's private edition runs.
!macro ZhFindZaraziProcess _result
  !insertmacro _ZhUnicodeOnly
  ZaraziHelper::FindZaraziProcess
  Pop ${_result}
!macroend
!define ZhFindZaraziProcess "!insertmacro ZhFindZaraziProcess"

; Always passes the switch, so nothing the script left on the stack is taken
; for it. _closeWindows: true asks zurirideve.exe's windows to close first.
; $result: 1 when at least one client process was opened for termination.
!macro ZhKillZaraziProcess _closeWindows _result
  !insertmacro _ZhUnicodeOnly
  ZaraziHelper::KillZaraziProcess `${_closeWindows}`
  Pop ${_result}
!macroend
!define ZhKillZaraziProcess "!insertmacro ZhKillZaraziProcess"

; $result: 1 no instance (or it ended), 2 both instance mutexes held, 0 failed.
!macro ZhWaitZaraziProcessExit _result
  !insertmacro _ZhUnicodeOnly
  ZaraziHelper::WaitZaraziProcessExit
  Pop ${_result}
!macroend
!define ZhWaitZaraziProcessExit "!insertmacro ZhWaitZaraziProcessExit"

; $result: ${ZH_WAIT_MUTEX} ... ${ZH_WAIT_FAILED}; _seconds -1 waits forever.
!macro ZhWaitForMultipleHandles _mutex _event _seconds _result
  !insertmacro _ZhUnicodeOnly
  ZaraziHelper::WaitForMultipleHandles `${_mutex}` `${_event}` `${_seconds}`
  Pop ${_result}
!macroend
!define ZhWaitForMultipleHandles "!insertmacro ZhWaitForMultipleHandles"

; $handle: the handle value in decimal, 0 on failure. The object lives as
; long as the installer.
!macro ZhCreateEvent _name _handle
  !insertmacro _ZhUnicodeOnly
  ZaraziHelper::ZaraziCreateEvent `${_name}`
  Pop ${_handle}
!macroend
!define ZhCreateEvent "!insertmacro ZhCreateEvent"

!macro ZhCreateMutex _name _owned _handle
  !insertmacro _ZhUnicodeOnly
  ZaraziHelper::ZaraziCreateMutex `${_name}` `${_owned}`
  Pop ${_handle}
!macroend
!define ZhCreateMutex "!insertmacro ZhCreateMutex"

; ---- launching --------------------------------------------------------------
; $result: ${ZH_EXEC_FAILED}, ${ZH_EXEC_STARTED} or ${ZH_EXEC_NOT_PUBLISHER}.
!macro ZhShellExec _file _params _elevate _result
  !insertmacro _ZhUnicodeOnly
  ZaraziHelper::ShellExec `${_file}` `${_params}` `${_elevate}`
  Pop ${_result}
!macroend
!define ZhShellExec "!insertmacro ZhShellExec"

; $result: the program's exit code, -1 when it could not be started, 2 when
; it is not signed by the expected publisher (2 can also be an exit code).
!macro ZhShellExecWait _file _params _result
  !insertmacro _ZhUnicodeOnly
  ZaraziHelper::ShellExecWait `${_file}` `${_params}`
  Pop ${_result}
!macroend
!define ZhShellExecWait "!insertmacro ZhShellExecWait"

; ---- LogicLib tests -------------------------------------------------------
!macro _ZhProcessRunning _a _b _t _f
  !insertmacro _LOGICLIB_TEMP
  !insertmacro _ZhUnicodeOnly
  ZaraziHelper::FindProcessByName `${_b}`
  Pop $_LOGICLIB_TEMP
  !insertmacro _== $_LOGICLIB_TEMP 1 `${_t}` `${_f}`
!macroend
; ${If} ${ZhProcessRunning} NAME
!define ZhProcessRunning `"" ZhProcessRunning`

!macro _ZhZaraziRunning _a _b _t _f
  !insertmacro _LOGICLIB_TEMP
  !insertmacro _ZhUnicodeOnly
  ZaraziHelper::FindZaraziProcess
  Pop $_LOGICLIB_TEMP
  !insertmacro _== $_LOGICLIB_TEMP 1 `${_t}` `${_f}`
!macroend
; ${If} ${ZhZaraziRunning}
!define ZhZaraziRunning `"" ZhZaraziRunning ""`

!macro _ZhDiskHasFreeMB _path _mb _t _f
  !insertmacro _LOGICLIB_TEMP
  !insertmacro _ZhUnicodeOnly
  ZaraziHelper::CheckDiskFreeSpace `${_path}` `${_mb}`
  Pop $_LOGICLIB_TEMP
  !insertmacro _== $_LOGICLIB_TEMP 1 `${_t}` `${_f}`
!macroend
; ${If} PATH ${ZhDiskHasFreeMB} MB: more than MB mebibytes free for this user.
!define ZhDiskHasFreeMB "ZhDiskHasFreeMB"

!endif ; ZARAZIHELPER_NSH
