; Withdrawing restart-time operations that mention a path fragment.
!include "${INCLUDE_DIR}\harness.nsh"

!define PENDING '"${HELPERS_DIR}\f_pending.exe"'
; On a 64-bit host, a reader of the other bitness: the list left behind is the
; one the system of either bitness reads.
!define PENDING_OTHER '"${OTHER_HELPERS_DIR}\f_pending.exe"'

; Prepares the list, withdraws the fragment, keeps what is left.
!macro PendingCase name input fragment
  ExecWait '${PENDING} set "${WORK_DIR}\${input}.in"'
  ZaraziHelper::DeletePendingFile "${fragment}"
  ${ZhStackState} "${name}-stack"
  ExecWait '${PENDING} dump "${WORK_DIR}\${name}.out"'
  ExecWait '${PENDING_OTHER} dump "${WORK_DIR}\${name}.other.out"'
!macroend

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_files_pending"

  ; No value at all: the read failure is logged and nothing is created.
  ExecWait '${PENDING} delete'
  ZaraziHelper::DeletePendingFile "Zarazi\App"
  ExecWait '${PENDING} dump "${WORK_DIR}\missing.out"'

  !insertmacro PendingCase one one "Zarazi\App"
  !insertmacro PendingCase case case "Zarazi\App"
  !insertmacro PendingCase all all "Zarazi\App"
  !insertmacro PendingCase rename rename "Zarazi\App"
  ; An empty fragment (or an empty stack) withdraws nothing.
  !insertmacro PendingCase emptyfragment one ""
  ; A fragment too short to name a path would withdraw every program's
  ; operations, the system's own among them: refused.
  !insertmacro PendingCase backslash one "\"
  !insertmacro PendingCase letter one "C"
  !insertmacro PendingCase colon one ":"
  !insertmacro PendingCase prefix one "\??\"
  !insertmacro PendingCase root one "\??\C:\"
  ${ZhDrain}
  ExecWait '${PENDING} set "${WORK_DIR}\case.in"'
  ZaraziHelper::DeletePendingFile
  ExecWait '${PENDING} dump "${WORK_DIR}\emptystack.out"'
  ExecWait '${PENDING} delete'
  ${ZhEnd}
SectionEnd
