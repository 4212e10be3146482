#!/usr/bin/env bash
# The release zip: built by scripts/package.sh (which builds what it packs),
# it holds the conventional layout, and every part of it is used: unpacked
# into a clean NSIS folder (a copy of the system's, with nothing of ours) the
# example builds with no extra paths against each DLL, both DLLs carry the
# build's version, and under Wine the 32-bit installer runs in a 32-bit
# prefix and the 64-bit one in a 64-bit prefix, each sending its event to
# Bin\zh_collector.exe; with the collector refusing, the event waits in the
# report database, where Bin\zh_inspect.exe shows it, and a later run
# delivers it; Kit/zh-try.sh runs the example with the service down and up.
# Usage: package_test.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$src/build/win32}" && pwd)
if [ -z "${ZH_PRIVATE_WINE:-}" ]; then
  exec "$src/tests/docs/private_wine.sh" "$build" "$0" "$build"
fi
work="$build/package-test"
rm -rf "$work"; mkdir -p "$work"
fail=0
bad() { echo "FAIL $*"; fail=1; }

zip=$("$src/scripts/package.sh" "$build" "$work/out" | tail -1)
version=$(sed -n 's/^set(ZH_VERSION "\(.*\)")$/\1/p' "$src/cmake/settings.cmake")
[ "$(basename "$zip")" = "ZaraziHelper-$version-dev.zip" ] || bad "zip name $(basename "$zip") (a development build)"
listing=$(unzip -Z1 "$zip")
for entry in Plugins/x86-unicode/ZaraziHelper.dll Plugins/amd64-unicode/ZaraziHelper.dll \
  Include/ZaraziHelper.nsh Docs/ZaraziHelper/reference.md Docs/ZaraziHelper/README.md \
  Docs/ZaraziHelper/zh_inspect.md Docs/ZaraziHelper/zh_collector.md Docs/ZaraziHelper/kit.md Kit/zh-try.sh \
  Examples/ZaraziHelper/Example.nsi Bin/zh_inspect.exe Bin/zh_collector.exe LICENSE CHANGELOG.md; do
  grep -qxF "$entry" <<<"$listing" || bad "the zip lacks $entry"
done
grep -q "^## $version" "$src/CHANGELOG.md" || bad "CHANGELOG.md has no entry for $version"

nsis="$work/nsis"
cp -r /usr/share/nsis "$nsis"
unzip -q "$zip" -d "$nsis"
export NSISDIR=$nsis
mkdir -p "$work/example"
cp "$nsis/Examples/ZaraziHelper/Example.nsi" "$work/example/"
(cd "$work/example" && makensis -V2 Example.nsi >makensis.log 2>&1) || { cat "$work/example/makensis.log"; bad "the example did not build"; }
mkdir -p "$work/example64"
cp "$nsis/Examples/ZaraziHelper/Example.nsi" "$work/example64/"
(cd "$work/example64" && makensis -V2 "-XTarget amd64-unicode" Example.nsi >makensis.log 2>&1) ||
  { cat "$work/example64/makensis.log"; bad "the example did not build for amd64"; }
file "$work/example64/ZaraziHelperExample.exe" | grep -q x86-64 || bad "the amd64 example is no 64-bit program"
for arch in x86 amd64; do
  printf '!getdllversion "%s" V_\n!if "${V_1}.${V_2}.${V_3}" != "%s"\n!error "DLL version ${V_1}.${V_2}.${V_3}"\n!endif\nUnicode true\nOutFile v.exe\nSection\nSectionEnd\n' \
    "$nsis/Plugins/$arch-unicode/ZaraziHelper.dll" "$version" >"$work/example/version.nsi"
  (cd "$work/example" && makensis -V1 version.nsi) || bad "the $arch DLL does not carry version $version"
done

port=$(sed -n 's/^ZH_COLLECT_PORT:[A-Z]*=//p' "$build/CMakeCache.txt")
winpath() { local p=${1//\//\\}; echo "Z:$p"; }
# Bin\zh_collector.exe on the port the development DLL reports to, in the
# current prefix, until collector_down. Usage: collector_up DIR [OPTIONS...]
collector_up() {
  local dir=$1; shift
  mkdir -p "$dir"; rm -f "$dir/port"; touch "$dir/running"
  wine "$nsis/Bin/zh_collector.exe" --listen "127.0.0.1:$port" --quiet \
    --out "$(winpath "$dir/events.jsonl")" --port-file "$(winpath "$dir/port")" \
    --while-exists "$(winpath "$dir/running")" "$@" >"$dir/collector.out" 2>"$dir/collector.err" &
  collector_pid=$!
  for _ in $(seq 300); do [ -s "$dir/port" ] && return 0; sleep 0.1; done
  bad "zh_collector.exe did not start: $(cat "$dir/collector.err")"
}
collector_down() { rm -f "$1/running"; wait "$collector_pid" || true; }
# One run of an example installer; it must finish its work.
example() { # example EXE LOGDIR LABEL
  rm -f "$2"/zh_example_*.log
  timeout 60 wine "$1" /S >"$work/wine-$3.log" 2>&1 || bad "the $3 example installer failed"
  grep -qF "example installer finished" "$2"/zh_example_*.log 2>/dev/null ||
    bad "the $3 example installer did not finish its work"
}
# The events a collector received, as "fault event_code result log_id" lines.
received() {
  python3 - "$1/events.jsonl" <<'PY'
import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    e = json.loads(line)
    p = e["params"]
    print(e["fault"], e["event_code"], p.get("result", "-"), p.get("log_id", "-"))
PY
}

# ---- the x86 DLL in a 32-bit prefix
. "$src/tests/wine/env.sh" "$build"
logdir="$(zh_wine_appdata)/Ruzavor/ZaraziPrivate/Global/Logs"
reports="$(zh_wine_appdata)/Ruzavor/ZaraziPrivate/Global/Upgrade"
insp="$nsis/Bin/zh_inspect.exe"
rm -rf "$reports"
exe32="$work/example/ZaraziHelperExample.exe"
# The collector refuses: the event reaches it and then waits in the database.
collector_up "$work/refused" --fault refuse
example "$exe32" "$logdir" x86
collector_down "$work/refused"
grep -q "^refuse install_finish 0 " <<<"$(received "$work/refused")" ||
  bad "zh_collector.exe did not receive the refused event: $(cat "$work/refused/events.jsonl" "$work/refused/collector.err")"
# zh_inspect.exe on that database, from the user's own report folder.
db=$(ls "$reports"/sv_*_05.db 2>/dev/null | head -1)
sum=$(md5sum <"$db" 2>/dev/null || true)
set +e
listing=$(wine "$insp" 2>&1); rc=$?
set -e
row='^ *([0-9]+)  install_finish +0 +([0-9]+)  (20[0-9-]+ [0-9:]+Z)  eligible'
if [ $rc = 0 ] && [[ $(grep "install_finish" <<<"$listing") =~ $row ]]; then
  id=${BASH_REMATCH[1]} attempts=${BASH_REMATCH[2]}
  [ "$attempts" -ge 1 ] || bad "zh_inspect.exe shows $attempts attempts for a refused event: $listing"
  grep -q "^1 row waiting" <<<"$listing" || bad "zh_inspect.exe: not one row waiting: $listing"
  params=$(wine "$insp" --params "$id" 2>&1) || bad "zh_inspect.exe --params $id: $params"
  grep -q "^result = 0" <<<"$params" || bad "zh_inspect.exe --params $id: $params"
else
  bad "zh_inspect.exe on the installer's database: exit $rc, '$listing'"
fi
[ "$(md5sum <"$db")" = "$sum" ] || bad "zh_inspect.exe changed the database"
# The collector answers: the next run delivers the waiting event and its own.
collector_up "$work/taken"
example "$exe32" "$logdir" x86
collector_down "$work/taken"
got=$(received "$work/taken")
[ "$(grep -c "^none install_finish 0 " <<<"$got")" = 2 ] &&
  [ "$(awk '{print $4}' <<<"$got" | sort -u | wc -l)" = 2 ] ||
  bad "zh_collector.exe did not receive the waiting event and the new one: $got"
grep -q "^0 rows waiting" <<<"$(wine "$insp" 2>&1)" || bad "events still wait after delivery"
wine "$insp" --help 2>/dev/null | grep -q "read-only and never changed" || bad "zh_inspect.exe --help"
wine "$nsis/Bin/zh_collector.exe" --help 2>/dev/null | grep -q "fault MODE" || bad "zh_collector.exe --help"
set +e
msg=$(wine "$insp" 'C:\no\such\sv_X_05.db' 2>&1 >/dev/null); rc=$?
set -e
[ $rc = 1 ] && grep -q "cannot read" <<<"$msg" || bad "zh_inspect.exe on a missing database: exit $rc, '$msg'"
wineserver -k 2>/dev/null || true

# ---- the amd64 DLL in a 64-bit prefix of this test's own (the 64-bit
# build's settings say which host that is)
(
  export ZH_WINEPREFIX="$build/wineprefix-package64"
  . "$src/tests/wine/env.sh" "$(dirname "$build")/win64"
  [ "$ZH_WINE_ARCH" = win64 ] || { bad "no 64-bit host for the amd64 installer"; exit 1; }
  zh_ensure_prefix
  trap 'wineserver -k 2>/dev/null || true' EXIT
  collector_up "$work/taken64"
  example "$work/example64/ZaraziHelperExample.exe" "$(zh_wine_appdata)/Ruzavor/ZaraziPrivate/Global/Logs" amd64
  collector_down "$work/taken64"
  grep -q "^none install_finish 0 " <<<"$(received "$work/taken64")" ||
    bad "zh_collector.exe did not receive the amd64 installer's event: $(cat "$work/taken64/collector.err")"
  exit $fail
) || fail=1

# ---- Kit/zh-try.sh as a script author uses it: the example with the service
# down, then again in the same prefix with it up.
kit=$nsis/Kit/zh-try.sh
set +e
down=$("$kit" --service down --out "$work/kit1" "$work/example/Example.nsi" 2>&1); rc1=$?
up=$("$kit" --prefix "$work/kit1/prefix" --out "$work/kit2" "$work/example/Example.nsi" 2>&1); rc2=$?
set -e
[ $rc1 = 0 ] && [ $rc2 = 0 ] || bad "zh-try.sh exit codes $rc1 and $rc2: $down $up"
grep -q '^   ZaraziHelper::CheckDiskFreeSpace pushed: "1"$' <<<"$down" || bad "zh-try.sh shows no pushed results: $down"
grep -q "example installer finished" <<<"$down" || bad "zh-try.sh shows no installer log: $down"
grep -q "^ *1 row waiting" <<<"$down" || bad "zh-try.sh with the service down: no waiting row shown: $down"
[ "$(grep -c '^   install_finish  log_id=.*(kept)$' <<<"$up")" = 2 ] && grep -q "^ *0 rows waiting" <<<"$up" ||
  bad "zh-try.sh with the service back: the waiting event and the new one not both shown delivered: $up"

# --out names a folder the kit empties: one holding the author's own files
# (a home folder, say; here with a space and brackets) is refused untouched,
# and one of an earlier run is used again.
mine="$work/kit home [1]"
mkdir -p "$mine/docs"; echo keep >"$mine/notes.txt"
printf '!error "not built"\n' >"$work/broken.nsi"
set +e
refused=$("$kit" --out "$mine" "$work/broken.nsi" 2>&1); rc1=$?
again=$("$kit" --out "$work/kit1" "$work/broken.nsi" 2>&1); rc2=$?
set -e
[ $rc1 = 2 ] && [ -f "$mine/notes.txt" ] && [ -d "$mine/docs" ] && grep -q "did not write" <<<"$refused" ||
  bad "zh-try.sh --out emptied a folder it did not write (exit $rc1): $(ls -A "$mine") $refused"
[ $rc2 = 2 ] && grep -q "the script did not build" <<<"$again" && ! [ -e "$work/kit1/setup.exe" ] ||
  bad "zh-try.sh did not take again the folder of its earlier run: $again"
# A folder Wine cannot use is refused in words, not with Wine's own status.
set +e
starred=$("$kit" --out "$work/kit*" "$work/example/Example.nsi" 2>&1); rc=$?
set -e
[ $rc = 2 ] && grep -q "Wine cannot use" <<<"$starred" || bad "zh-try.sh --out with a '*' (exit $rc): $starred"

# The publisher-check recipe of kit.md, as written there (the publisher and
# the file names filled in): the signed copy of a program starts, the
# unsigned one is refused.
sig=$work/kit-signing
mkdir -p "$sig"
cp "$here/kit_signed.nsi" "$sig/"
cp "$nsis/Bin/zh_inspect.exe" "$sig/app.exe"
publisher=$(sed -n 's/^ZH_PUBLISHER_NAME:STRING=//p' "$build/CMakeCache.txt")
awk '/^## Trying the publisher check/{f=1} f&&/^```sh$/{g=1;next} g&&/^```$/{exit} g' "$nsis/Docs/ZaraziHelper/kit.md" |
  sed -e "s|^publisher=.*|publisher='$publisher'|" -e "s|^zh/Kit/zh-try.sh|\"$kit\" --out \"$sig/signed\"|" \
    -e 's|my_installer.nsi|kit_signed.nsi|' >"$sig/recipe.sh"
(cd "$sig" && bash -e recipe.sh >recipe.log 2>&1) || true
grep -q '^   ZaraziHelper::ShellExecWait pushed: "0"$' "$sig/recipe.log" ||
  bad "kit.md's recipe: the test-signed program did not start: $(cat "$sig/recipe.log")"
unsigned=$("$kit" --out "$sig/unsigned" --trust-root "$sig/root.pem" -D APP=app.exe "$sig/kit_signed.nsi" 2>&1) || true
grep -q '^   ZaraziHelper::ShellExecWait pushed: "2"$' <<<"$unsigned" || bad "kit: an unsigned program was not refused: $unsigned"

[ $fail = 0 ] && echo "ok   $(basename "$zip"): layout, both DLLs built and run, events collected and inspected"
exit $fail
