#!/usr/bin/env bash
# An application folder that everyone may change (as a per-user install
# folder is to its user) holding a file that will be in use, and a folder of
# the system's with a file of the same name.
set -euo pipefail
. "$(dirname "$0")/env.sh"
rm -rf "$user_dir" "$protected_dir" "$c"/ZaraziPending.*
mkdir -p "$user_dir/app" "$protected_dir"
echo held >"$user_dir/app/victim.dll"
echo other >"$user_dir/app/readme.txt"
chmod 777 "$user_dir" "$user_dir/app"
echo precious >"$protected_dir/victim.dll"
chmod 755 "$protected_dir"
wine "$ZH_BUILD/helpers/f_pending.exe" delete
