; An event report while the publisher's folder in the user's roaming folder
; is a link out of it: the installer log, the store and the device profile
; are refused, and nothing, folder or file, is made where the link leads.
!include "${INCLUDE_DIR}\harness.nsh"

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_user_profile_folder_link"
  ZaraziHelper::SetCurrentVersion "3.8.0"
  ZaraziHelper::SetSendDataReportFlag 1
  ZaraziHelper::SetRidereEventName "profile_folder_link"
  ZaraziHelper::SendDataReport
  ${ZhStackState} "stack"
  ${ZhEnd}
SectionEnd
