#!/usr/bin/env bash
# The pinned-taskbar folder replaced by a link to an administrators' folder
# holding a shortcut to the old program; beside it the user's real folder,
# which the race swaps in and out. Fingerprints of both administrators'
# folders for check.sh.
set -euo pipefail
. "$(dirname "$0")/env.sh"
zh_ensure_prefix
mkdir -p "$ZH_WORK/old" "$ZH_WORK/new"
: >"$ZH_WORK/old/zurirideve.exe"
: >"$ZH_WORK/new/zurirideve.exe"
rm -rf "$PINNED_PARENT" "$LINKS_LOGDIR"
mkdir -p "$PINNED_OTHER" "$ADMIN" "$ADMIN_RACE"
w="Z:$(echo "$ZH_WORK" | tr '/' '\\')"
make_lnk() {
  wine "$ZH_BUILD/helpers/f_lnkprops.exe" make "Z:$(echo "$1" | tr '/' '\\')" \
    "$w\\old\\zurirideve.exe" "--from-pin" "$w\\old" "$w\\old\\zurirideve.exe" 0 "Zarazi" "Ruzavor.Zarazi.Client"
}
make_lnk "$ADMIN/Zarazi.lnk"
make_lnk "$ADMIN_RACE/Zarazi.lnk"
# The user's own shortcuts: names the administrators' folder lacks, so that a
# save by name after a swap would create them there.
for f in Zarazi.lnk version.dll a.lnk b.lnk c.lnk d.lnk; do make_lnk "$PINNED_OTHER/$f"; done
ln -s "$ADMIN" "$PINNED"
fingerprint() { (cd "$1" && find . -printf '%p %y %s\n' | sort && find . -type f -exec sha256sum {} + | sort); }
fingerprint "$ADMIN" >"$ZH_WORK/admin.before"
fingerprint "$ADMIN_RACE" >"$ZH_WORK/admin_race.before"
