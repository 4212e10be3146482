#!/usr/bin/env bash
# The main job's story holds: act 1 delivers three events, run 2 leaves three
# waiting (zh_inspect lists them with 3 attempts), run 3 delivers them and its
# own, and the queue is empty after; act 3's funnel counts every run once. Usage: demo_test.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$src/build/win32}" && pwd)
native=${ZH_NATIVE_DIR:-$src/build/native}
out="$build/demo-test"
rm -rf "$out"; mkdir -p "$out"
makensis -V2 -INPUTCHARSET UTF8 "-DPLUGIN_DIR=$build/plugin" "-DINCLUDE_DIR=$src/Include" \
  "-DOUT_EXE=$out/demo_setup.exe" "-DCOMPANION_DLL=$build/companion/rezurade.dll" "$src/demo/demo.nsi"
ZH_PRIVATE_PREFIX="$build/wineprefix-demo" "$here/private_wine.sh" "$build" "$src/demo/acts.sh" \
  "$out" "$out/demo_setup.exe" "$native/tools/collector/zh_collector" "$native/tools/inspector/zh_inspect"
story=$(python3 "$src/demo/story.py" "$out")
fail=0
want() { # want COUNT REGEX
  local n
  n=$(grep -cE -- "$2" <<<"$story" || true)
  [ "$n" = "$1" ] || { echo "want $1 lines matching '$2', got $n"; fail=1; }
}
want 6 '^  \| (install_start|install_finish|plugin_loaded) +\|.*\| delivered +\| +0 \| +[0-9]+ \|$'
# Attempts of run 2's rows: 3 for a row tried in full; a row the run put
# back untried once the service proved unreachable keeps its count.
want 3 '^  \| (install_start|install_finish|plugin_loaded) +\|.*\| waited, delivered by run 3 \| +[0-3] \| +[0-9]+ \|$'
# The inspector's view of them: attempts this run, and a row that a later send
# of the run set back to 0 before trying it marked as failed before.
want 3 '^ +[0-9]+  (install_start|install_finish|plugin_loaded) +0 +([1-3]  [0-9-]+ [0-9:]+Z  eligible now|0  [0-9-]+ [0-9:]+Z  eligible now; failed in an earlier run)$'
want 1 '^    3 rows waiting\.'
want 1 '^    0 rows waiting\.'
want 3 ' (install_start|install_finish|plugin_loaded) -> not delivered, waits in the database$'
want 1 '^    zarazi_version  3\.8\.0$'
# An empty sdk_id says why, in the log's words; no log line is cut short; the
# inspector's attempts are told apart from the events' report_count.
want 1 '^    sdk_id +\(empty\) +\(the installer log says: companion library not loaded'
want 0 '[^ ][.][.][.]'
want 1 'attempts this run" is the row.s count in the last run of the report client'
# Act 3 ends on the funnel over every stored run: 10 start, 2 stop at the
# copy (one of them offline), 1 before its last step.
want 1 '^    Install funnel: 10 installer runs, 25 step events$'
want 1 '^    install_start +10 +100\.0% '
want 1 '^    install_finish +8 +80\.0% +80\.0% +2 '
want 1 '^    plugin_loaded +7 +70\.0% +87\.5% +1 '
want 3 "The plug-in's own work, LogInit to the last log line: [0-9]+ ms"
[ $fail = 0 ] || echo "$story"
exit $fail
