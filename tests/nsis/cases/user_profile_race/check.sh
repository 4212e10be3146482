#!/usr/bin/env bash
# The first run (no exchange yet) wrote its profile in the plain folder. Then
# the plain folder and the link to the protected one trade places as fast as
# the host can, while the installer runs again and again, each run starting
# with no profile in the plain folder: the protected profile never changes.
set -uo pipefail
. "$(dirname "$0")/env_race.sh"
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
rounds=${ZH_RACE_ROUNDS:-150}
protected_ok() { cmp -s "$ZH_WORK/protected.ref" "$PROTECTED/GlobalMgr.db"; }

grep -q '^\[Profile\]' "$RACE_DIR/GlobalMgr.db" 2>/dev/null || bad "the first run wrote no profile in $RACE_DIR"
protected_ok || bad "the first run changed the protected profile"

# The plain folder held by descriptor: emptied between runs wherever the
# exchange has put it, never through the link.
exec 8<"$RACE_DIR"
plain="/proc/$$/fd/8"
python3 "$(dirname "$0")/flip.py" "$RACE_DIR" "$RACE_ASIDE" >"$ZH_WORK/flip.log" 2>&1 &
flipper=$!
trap 'kill "$flipper" 2>/dev/null' EXIT
until grep -qs ready "$ZH_WORK/flip.log" || ! kill -0 "$flipper" 2>/dev/null; do sleep 0.05; done

written=0 done_rounds=0
for ((i = 1; i <= rounds; i++)); do
  rm -f "$plain/GlobalMgr.db"
  timeout 120 "$(dirname "$0")/wrap.sh" wine "$ZH_WORK/user_profile_race.exe" /S >"$ZH_WORK/wine_race.log" 2>&1 ||
    bad "round $i: installer exited with $?"
  done_rounds=$i
  [ -f "$plain/GlobalMgr.db" ] && written=$((written + 1))
  if ! protected_ok; then
    bad "round $i of $rounds: the protected profile was written through the link: $(head -c 80 "$PROTECTED/GlobalMgr.db" | tr '\r\n' '  ')"
    break
  fi
done

kill "$flipper" 2>/dev/null
wait "$flipper"
trap - EXIT
echo "rounds $done_rounds, profiles written in the plain folder $written, $(tail -1 "$ZH_WORK/flip.log")"
grep -q '^swaps [1-9]' "$ZH_WORK/flip.log" || bad "the flipper did not run: $(cat "$ZH_WORK/flip.log")"
# Some runs met the plain folder throughout: the race reached the profile.
[ "$fail" = 1 ] || [ "$written" -gt 0 ] || bad "no run wrote its profile in the plain folder while the names traded places"
[ -d "$RACE_DIR" ] && [ ! -L "$RACE_DIR" ] || bad "the plain folder is not back in place"
finish
