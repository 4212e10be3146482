; The kit's publisher-check recipe: launches the program given as APP, which
; the recipe signed with a test root's leaf of the publisher's name.
Unicode true
!include ZaraziHelper.nsh
OutFile "kit_signed.exe"
RequestExecutionLevel user
Section
  InitPluginsDir
  File "/oname=$PLUGINSDIR\app.exe" "${APP}"
  ${ZhShellExecWait} "$PLUGINSDIR\app.exe" "--help" $0
SectionEnd
