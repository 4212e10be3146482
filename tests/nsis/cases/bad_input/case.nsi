; Bad input on every export: an empty stack, the longest string a script can
; hold in every string argument, integers the rule reads oddly, invalid
; handles, relative paths, trailing backslashes, unicode paths. Each row
; records what the call left on the stack, top first, as [v1][v2]...; a
; sentinel below the arguments shows anything popped too far as "<sentinel
; gone>". Arguments that act on the machine only ever name things of this
; case (a sandbox folder, names no other case uses).
!include "${INCLUDE_DIR}\harness.nsh"

!define SANDBOX "${WORK_DIR}\sandbox"
!define UNI "Папка_目录_😀"
Var Long
Var Rows

; Row LABEL CALL: the stack holds only the sentinel, CALL pushes its
; arguments and calls; then everything above the sentinel is recorded.
!macro Row label call
  ${ZhDrain}
  Push "<sentinel>"
  ${call}
  StrCpy $R8 ""
  ${Do}
    ClearErrors
    Pop $R9
    ${If} ${Errors}
      StrCpy $R8 "$R8<sentinel gone>"
      ${ExitDo}
    ${EndIf}
    ${IfThen} $R9 == "<sentinel>" ${|} ${ExitDo} ${|}
    ; The sandbox's own path depends on the build folder: recorded by name.
    StrLen $R5 "${SANDBOX}"
    StrCpy $R6 $R9 $R5
    ${If} $R6 == "${SANDBOX}"
      StrCpy $R9 $R9 "" $R5
      StrCpy $R9 "<sandbox>$R9"
    ${EndIf}
    StrLen $R7 $R9
    ${IfThen} $R7 > 40 ${|} StrCpy $R9 "<$R7 characters>" ${|}
    StrCpy $R8 "$R8[$R9]"
  ${Loop}
  FileWriteUTF16LE $ZhResults "${label}=$R8$\r$\n"
  IntOp $Rows $Rows + 1
!macroend
!define Row "!insertmacro Row"

; Empty LABEL CALL: the same with a truly empty stack.
!macro Empty label call
  ${ZhDrain}
  ${call}
  StrCpy $R8 ""
  ${Do}
    ClearErrors
    Pop $R9
    ${IfThen} ${Errors} ${|} ${ExitDo} ${|}
    StrCpy $R8 "$R8[$R9]"
  ${Loop}
  FileWriteUTF16LE $ZhResults "${label}=$R8$\r$\n"
!macroend
!define Empty "!insertmacro Empty"

; The same export with each integer text in its integer argument.
!macro IntRows export before after
  ${Row} "${export}/int-huge" `ZaraziHelper::${export} ${before} "99999999999" ${after}`
  ${Row} "${export}/int-minhex" `ZaraziHelper::${export} ${before} "-0x80000000" ${after}`
  ${Row} "${export}/int-0x" `ZaraziHelper::${export} ${before} "0x" ${after}`
  ${Row} "${export}/int-blank" `ZaraziHelper::${export} ${before} " 12" ${after}`
!macroend
!define IntRows "!insertmacro IntRows"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_bad_input"
  StrCpy $Long "C:\"
  ${For} $0 1 1020
    StrCpy $Long "$Longa"
  ${Next}
  StrLen $0 $Long
  ${ZhRecord} "long-length" "$0"
  CreateDirectory "${SANDBOX}\rel_dir\inner"
  CreateDirectory "${SANDBOX}\trail_dir\inner"
  CreateDirectory "${SANDBOX}\${UNI}\inner"
  SetOutPath "${SANDBOX}"

  ; --- context
  ${Empty} "SetCurrentInstallDir/empty" `ZaraziHelper::SetCurrentInstallDir`
  ${Row} "SetCurrentInstallDir/long" `ZaraziHelper::SetCurrentInstallDir "$Long" "0"`
  ${IntRows} SetCurrentInstallDir `"${SANDBOX}\${UNI}\"` ``
  ${Empty} "SetCurrentInstallVersionDir/empty" `ZaraziHelper::SetCurrentInstallVersionDir`
  ${Row} "SetCurrentInstallVersionDir/long" `ZaraziHelper::SetCurrentInstallVersionDir "$Long"`
  ${Row} "SetCurrentInstallVersionDir/uni" `ZaraziHelper::SetCurrentInstallVersionDir "${SANDBOX}\${UNI}"`
  ${Empty} "SetCurrentVersion/empty" `ZaraziHelper::SetCurrentVersion`
  ${Row} "SetCurrentVersion/long" `ZaraziHelper::SetCurrentVersion "$Long"`
  ${Empty} "SetPreviousInstallDir/empty" `ZaraziHelper::SetPreviousInstallDir`
  ${Row} "SetPreviousInstallDir/long" `ZaraziHelper::SetPreviousInstallDir "$Long"`
  ${Empty} "SetPreviousVersion/empty" `ZaraziHelper::SetPreviousVersion`
  ${Row} "SetPreviousVersion/uni" `ZaraziHelper::SetPreviousVersion "${UNI}"`
  ${Empty} "SetDevFlag/empty" `ZaraziHelper::SetDevFlag`
  ${Row} "SetDevFlag/long" `ZaraziHelper::SetDevFlag "$Long"`
  ${Empty} "SetOverseasFlag/empty" `ZaraziHelper::SetOverseasFlag`
  ${Row} "SetOverseasFlag/extra" `ZaraziHelper::SetOverseasFlag "keep"`

  ; --- log
  ${Empty} "LogDebug/empty" `ZaraziHelper::LogDebug`
  ${Empty} "LogInfo/empty" `ZaraziHelper::LogInfo`
  ${Empty} "LogError/empty" `ZaraziHelper::LogError`
  ${Row} "LogError/long" `ZaraziHelper::LogError "$Long"`
  ${Row} "LogInfo/uni" `ZaraziHelper::LogInfo "${UNI}"`
  ${Row} "LogInit/long" `ZaraziHelper::LogInit "$Long"`
  ${Row} "LogInit/uni" `ZaraziHelper::LogInit "t_bad_input_${UNI}"`
  ${Row} "LogError/after-uni-init" `ZaraziHelper::LogError "line in the unicode log"`
  ZaraziHelper::LogInit "t_bad_input"

  ; --- removal (in the sandbox only)
  ${Empty} "RemoveDirectoryRecursively/empty" `ZaraziHelper::RemoveDirectoryRecursively`
  ${Row} "RemoveDirectoryRecursively/long" `ZaraziHelper::RemoveDirectoryRecursively "$Long" "$Long"`
  ${Row} "RemoveDirectoryRecursively/relative" `ZaraziHelper::RemoveDirectoryRecursively "rel_dir" ""`
  ${Row} "RemoveDirectoryRecursively/trailing" `ZaraziHelper::RemoveDirectoryRecursively "${SANDBOX}\trail_dir\" ""`
  ${Row} "RemoveDirectoryRecursively/uni" `ZaraziHelper::RemoveDirectoryRecursively "${SANDBOX}\${UNI}" "inner"`
  ${Empty} "DeletePendingFile/empty" `ZaraziHelper::DeletePendingFile`
  ${Row} "DeletePendingFile/long" `ZaraziHelper::DeletePendingFile "$Long"`
  ${Row} "DeletePendingFile/uni" `ZaraziHelper::DeletePendingFile "${SANDBOX}\${UNI}"`

  ; --- disk
  ${Empty} "CheckDiskFreeSpace/empty" `ZaraziHelper::CheckDiskFreeSpace`
  ${Row} "CheckDiskFreeSpace/long" `ZaraziHelper::CheckDiskFreeSpace "$Long" "1"`
  ${IntRows} CheckDiskFreeSpace `"C:\"` ``
  ${Row} "CheckDiskFreeSpace/relative" `ZaraziHelper::CheckDiskFreeSpace "rel_dir_gone_now" "1"`
  ${Row} "CheckDiskFreeSpace/trailing" `ZaraziHelper::CheckDiskFreeSpace "${SANDBOX}\" "1"`
  ${Row} "CheckDiskFreeSpace/uni-missing" `ZaraziHelper::CheckDiskFreeSpace "Q:\${UNI}" "1"`
  ${Empty} "MD5Check/empty" `ZaraziHelper::MD5Check`
  ${Row} "MD5Check/long" `ZaraziHelper::MD5Check "$Long" "$Long"`
  ${Row} "MD5Check/folder" `ZaraziHelper::MD5Check "${SANDBOX}\" "00000000000000000000000000000000"`
  ${Row} "MD5Check/uni-missing" `ZaraziHelper::MD5Check "${SANDBOX}\${UNI}.bin" "x"`

  ; --- taskbar: the context now holds a 1023-character directory
  ${Empty} "UpdatePinnedTaskbar/empty" `ZaraziHelper::UpdatePinnedTaskbar`
  ${Row} "UpdatePinnedTaskbar/extra" `ZaraziHelper::UpdatePinnedTaskbar "keep"`

  ; --- processes (names no process has)
  ${Empty} "FindProcessByName/empty" `ZaraziHelper::FindProcessByName`
  ${Row} "FindProcessByName/long" `ZaraziHelper::FindProcessByName "$Long"`
  ${Row} "FindProcessByName/uni" `ZaraziHelper::FindProcessByName "${UNI}.exe"`
  ${Empty} "FindZaraziProcess/empty" `ZaraziHelper::FindZaraziProcess`
  ${Row} "FindZaraziProcess/extra" `ZaraziHelper::FindZaraziProcess "keep"`
  ${Empty} "KillProcessByName/empty" `ZaraziHelper::KillProcessByName`
  ${Row} "KillProcessByName/long" `ZaraziHelper::KillProcessByName "$Long" "1"`
  ${IntRows} KillProcessByName `"${UNI}.exe"` ``
  ${Empty} "KillZaraziProcess/empty" `ZaraziHelper::KillZaraziProcess`
  ${Row} "KillZaraziProcess/long" `ZaraziHelper::KillZaraziProcess "$Long"`
  ${Row} "KillZaraziProcess/uni" `ZaraziHelper::KillZaraziProcess "${UNI}"`

  ; --- instance and named objects
  ${Empty} "WaitZaraziProcessExit/empty" `ZaraziHelper::WaitZaraziProcessExit`
  ${Empty} "WaitForMultipleHandles/empty" `ZaraziHelper::WaitForMultipleHandles`
  ${Row} "WaitForMultipleHandles/long" `ZaraziHelper::WaitForMultipleHandles "$Long" "$Long" "1"`
  ${IntRows} WaitForMultipleHandles `"t_bad_input_${UNI}" "t_bad_input_ev"` ``
  ${Empty} "ZaraziCreateEvent/empty" `ZaraziHelper::ZaraziCreateEvent`
  ${Row} "ZaraziCreateEvent/long" `ZaraziHelper::ZaraziCreateEvent "$Long"`
  ${Row} "ZaraziCreateEvent/uni" `ZaraziHelper::ZaraziCreateEvent "t_bad_input_${UNI}"`
  ${Row} "ZaraziCreateEvent/bad-name" `ZaraziHelper::ZaraziCreateEvent "t_bad_input\no\such\namespace"`
  ${Empty} "ZaraziCreateMutex/empty" `ZaraziHelper::ZaraziCreateMutex`
  ${Row} "ZaraziCreateMutex/long" `ZaraziHelper::ZaraziCreateMutex "$Long" "1"`
  ${IntRows} ZaraziCreateMutex `"t_bad_input_mutex_${UNI}"` ``

  ; --- launching (nothing here carries the publisher's signature)
  ${Empty} "ShellExec/empty" `ZaraziHelper::ShellExec`
  ${Row} "ShellExec/long" `ZaraziHelper::ShellExec "$Long" "$Long" "1"`
  ${IntRows} ShellExec `"${SANDBOX}\${UNI}.exe" ""` ``
  ${Row} "ShellExec/relative" `ZaraziHelper::ShellExec "rel.exe" "" "0"`
  ${Empty} "ShellExecWait/empty" `ZaraziHelper::ShellExecWait`
  ${Row} "ShellExecWait/long" `ZaraziHelper::ShellExecWait "$Long" "$Long"`
  ${Row} "ShellExecWait/trailing" `ZaraziHelper::ShellExecWait "${SANDBOX}\" ""`

  ; --- reporting
  ${Empty} "SetSendDataReportFlag/empty" `ZaraziHelper::SetSendDataReportFlag`
  ${IntRows} SetSendDataReportFlag `` ``
  ${Empty} "SetRidereEventName/empty" `ZaraziHelper::SetRidereEventName`
  ${Row} "SetRidereEventName/long" `ZaraziHelper::SetRidereEventName "$Long"`
  ${Empty} "UpdateReportData/empty" `ZaraziHelper::UpdateReportData`
  ${Row} "UpdateReportData/long" `ZaraziHelper::UpdateReportData "$Long" "$Long"`
  ${Row} "UpdateReportData/uni" `ZaraziHelper::UpdateReportData "${UNI}" "${UNI}"`
  ZaraziHelper::SetSendDataReportFlag 1
  ${Row} "SendDataReport/extra" `ZaraziHelper::SendDataReport "keep"`
  ${Row} "SendPluginDataReport/extra" `ZaraziHelper::SendPluginDataReport "keep"`
  ZaraziHelper::SetSendDataReportFlag 0
  ${Empty} "SendDataReport/empty" `ZaraziHelper::SendDataReport`
  ${Empty} "SendPluginDataReport/empty" `ZaraziHelper::SendPluginDataReport`
  ${Empty} "InitCmsReport/empty" `ZaraziHelper::InitCmsReport`
  ${Row} "InitCmsReport/five" `ZaraziHelper::InitCmsReport "$Long" "$Long" "${UNI}" "x" "keep"`

  ; --- association, firewall
  ${Empty} "AssocFileWithZarazi/empty" `ZaraziHelper::AssocFileWithZarazi`
  ${Row} "AssocFileWithZarazi/long" `ZaraziHelper::AssocFileWithZarazi "$Long"`
  ${Row} "AssocFileWithZarazi/uni" `ZaraziHelper::AssocFileWithZarazi ".t_bad_input_${UNI}"`
  ${Empty} "FWInit/empty" `ZaraziHelper::FWInit`
  ${Row} "FWInit/extra" `ZaraziHelper::FWInit "keep"`
  ${Empty} "FWAddApplication/empty" `ZaraziHelper::FWAddApplication`
  ${Row} "FWAddApplication/long" `ZaraziHelper::FWAddApplication "$Long" "$Long"`
  ${Row} "FWAddApplication/uni" `ZaraziHelper::FWAddApplication "${SANDBOX}\${UNI}.exe" "${UNI}"`
  ${Empty} "FWRemoveApplication/empty" `ZaraziHelper::FWRemoveApplication`
  ${Row} "FWRemoveApplication/long" `ZaraziHelper::FWRemoveApplication "$Long"`

  ; --- windows: invalid handles and odd divisors
  ${Empty} "ChangeWindowsSize/empty" `ZaraziHelper::ChangeWindowsSize`
  ${IntRows} ChangeWindowsSize `` `"2" "2"`
  ${Row} "ChangeWindowsSize/zero-divisor" `ZaraziHelper::ChangeWindowsSize "$HWNDPARENT" "0" "-1"`
  ${Empty} "ChangeEditToSuitableSize/empty" `ZaraziHelper::ChangeEditToSuitableSize`
  ${IntRows} ChangeEditToSuitableSize `` `"0x"`

  ; --- audio
  ${Empty} "StartInstall/empty" `ZaraziHelper::StartInstall`
  ${Row} "StartInstall/extra" `ZaraziHelper::StartInstall "keep"`

  ${ZhRecord} "rows" "$Rows"
  ${ZhEnd}
SectionEnd
