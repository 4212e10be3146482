#!/usr/bin/env bash
# Behind the link nothing changed and nothing was made; the refusals are
# logged; the user's own shortcuts are still sound links to either program.
set -uo pipefail
. "$(dirname "$0")/env.sh"
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
fingerprint() { (cd "$1" && find . -printf '%p %y %s\n' | sort && find . -type f -exec sha256sum {} + | sort); }
hour_logs() { cat "$LINKS_LOGDIR/$1"_2*.log 2>/dev/null | tr -d '\r'; }
user_pinned="C:\\users\\$(zh_wine_user)\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar"

# The folder was a link.
diff "$ZH_WORK/admin.before" <(fingerprint "$ADMIN") >"$ZH_WORK/admin.diff" \
  || bad "the administrators' folder behind the link changed: $(cat "$ZH_WORK/admin.diff")"
log="$ZH_WORK/link.log"
hour_logs t_files_taskbar_links >"$log"
expect "|error   |"
expect "|UpdatePinnedTaskbar|taskbar folder is a link, not touched: $user_pinned"
reject "update target path: "

# The race.
diff "$ZH_WORK/admin_race.before" <(fingerprint "$ADMIN_RACE") >"$ZH_WORK/admin_race.diff" \
  || bad "the administrators' folder of the race changed: $(cat "$ZH_WORK/admin_race.diff")"
log="$ZH_WORK/race.log"
hour_logs t_files_taskbar_links_race >"$log"
[ "$(cat "$ZH_WORK/flip.count" 2>/dev/null || echo 0)" -gt 1 ] || bad "the flipper did not flip"
[ "$(grep -c 'check taskbar shortcut: ' "$log")" = 200 ] || bad "not every round ran"
expect "taskbar folder is a link, not touched: $user_pinned"
# ...and between the swaps the user's own folder was repaired.
expect "update target path: "
[ -d "$PINNED_OTHER" ] && [ ! -L "$PINNED_OTHER" ] || bad "the user's folder is not back in its place"
w=$(win "$ZH_WORK")
out="$ZH_WORK/targets.txt"
for f in Zarazi.lnk version.dll a.lnk b.lnk c.lnk d.lnk; do
  wine "$ZH_BUILD/helpers/f_lnk.exe" "$(win "$out")" "$(win "$PINNED_OTHER/$f")"
  case "$(tr -d '\r' <"$out")" in
    "$w\\old\\zurirideve.exe" | "$w\\new\\zurirideve.exe") ;;
    *) bad "the user's shortcut $f was spoilt: $(cat "$out")" ;;
  esac
done
finish
