; The plug-in loads at its own preferred base, with no relocation pass over
; the image at each installer start: Wine's DLLs and NSIS's plug-ins leave it
; free. wrap.sh runs the installer with the loader's trace; check.sh reads it.
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::SetDevFlag "1"
  ${ZhRecord} "called" "yes"
  ${ZhEnd}
SectionEnd
