; The pinned-taskbar folder made a link to an administrators' folder, and then
; flipped between the user's folder and such a link while the repair runs:
; nothing behind a link is ever changed or created.
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::SetCurrentInstallDir "${WORK_DIR}\new" 0
  ZaraziHelper::SetPreviousInstallDir "${WORK_DIR}\old"

  ; The folder is a link (pre.sh).
  ZaraziHelper::LogInit "t_files_taskbar_links"
  ZaraziHelper::UpdatePinnedTaskbar
  ${ZhStackState} "link-stack"

  ; The race: the flipper swaps the folder and a link to another
  ; administrators' folder (wrap.sh). Old and new swap roles each round, so
  ; that the user's shortcuts match on every round.
  ZaraziHelper::LogInit "t_files_taskbar_links_race"
  FileOpen $1 "${WORK_DIR}\flip.go" w
  FileClose $1
  StrCpy $2 0
  ${DoUntil} ${FileExists} "${WORK_DIR}\flip.ready"
    IntOp $2 $2 + 1
    ${IfThen} $2 > 600 ${|} ${Break} ${|}
    Sleep 100
  ${Loop}
  ${If} ${FileExists} "${WORK_DIR}\flip.ready"
    ${ZhRecord} "flipper" "ready"
  ${Else}
    ${ZhRecord} "flipper" "never started"
  ${EndIf}
  ${For} $3 1 200
    IntOp $4 $3 % 2
    ${If} $4 == 1
      ZaraziHelper::SetPreviousInstallDir "${WORK_DIR}\old"
      ZaraziHelper::SetCurrentInstallDir "${WORK_DIR}\new" 0
    ${Else}
      ZaraziHelper::SetPreviousInstallDir "${WORK_DIR}\new"
      ZaraziHelper::SetCurrentInstallDir "${WORK_DIR}\old" 0
    ${EndIf}
    ZaraziHelper::UpdatePinnedTaskbar
  ${Next}
  FileOpen $1 "${WORK_DIR}\flip.stop" w
  FileClose $1
  ${ZhStackState} "race-stack"
  ${ZhEnd}
SectionEnd
