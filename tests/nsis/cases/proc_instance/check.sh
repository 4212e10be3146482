#!/usr/bin/env bash
# The instance waits as the installer log tells them.
set -euo pipefail
# A run that crosses an hour writes two files.
log="$ZH_WORK/installer.log"
cat "$ZH_LOGDIR"/t_proc_instance_2*.log >"$log" 2>/dev/null || true
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
m1='Global\\ZARAZI_APP_RUNNING_MUTEX_1\{32AA7676-C369-4485-A76C-969C5AF4391D\}'
m2='Global\\ZARAZI_APP_RUNNING_MUTEX_2\{32AA7676-C369-4485-A76C-969C5AF4391D\}'
count() { [ "$(grep -cE -- "$1" "$log")" = "$2" ] || { echo "want $2 lines of: $1"; fail=1; }; }
expect_re "\|error   \|.*\|WaitZaraziProcessExit\|Error, OpenMutex $m1  error:2$"
expect_re "\|error   \|.*\|WaitZaraziProcessExit\|Error, OpenMutex $m2  error:2$"
count '\|WaitZaraziProcessExit\|current_mutex_cnt is 0$' 2
count '\|WaitZaraziProcessExit\|current_mutex_cnt is 2$' 1
# Released: 0; abandoned: 0x80.
expect_re '\|WaitZaraziProcessExit\|WaitForMultipleObjects ret is 0$'
count '\|WaitZaraziProcessExit\|WaitForMultipleObjects ret is 0$' 2
expect_re '\|WaitZaraziProcessExit\|WaitForMultipleObjects ret is 128$'
finish
