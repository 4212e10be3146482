; Free space against a requirement, on a volume with exactly 64 MiB free.
!include "${INCLUDE_DIR}\harness.nsh"

!macro DiskCase label path mb
  ${ZhDrain}
  ZaraziHelper::CheckDiskFreeSpace "${path}" "${mb}"
  ${ZhPopRecord} "${label}"
  ${ZhStackState} "${label}-rest"
!macroend

Section
  ${ZhBegin}
  ZaraziHelper::LogInit "t_files_disk"
  !define VOL "${WORK_DIR}\..\..\files_disk_volume\"
  !insertmacro DiskCase equal "${VOL}" 64
  !insertmacro DiskCase one-less "${VOL}" 63
  !insertmacro DiskCase one-more "${VOL}" 65
  !insertmacro DiskCase zero "${VOL}" 0
  !insertmacro DiskCase negative "${VOL}" -1
  !insertmacro DiskCase hex-one-less "${VOL}" 0x3F
  ; A folder that does not exist yet is measured on its nearest ancestor's
  ; volume.
  !insertmacro DiskCase missing-one-less "${VOL}not\yet\there" 63
  !insertmacro DiskCase missing-equal "${VOL}not\yet\there\" 64
  !insertmacro DiskCase no-volume "Q:\nothing\here" 0
  ${ZhEnd}
SectionEnd
