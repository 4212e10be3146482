#!/usr/bin/env bash
# The main job: builds the plug-in, a demo installer, the local collection
# service and the queue inspector, then runs the installer three times under
# Wine: once with the service up, once with it down, once with it up again,
# and tells what happened: a table of the events, the installer log and the
# events on one time line, and the waiting events as zh_inspect lists them.
# Everything runs in a private network namespace with a Wine prefix of its
# own, so port 8081 is ours whatever else the machine runs.
# Usage: scripts/demo.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
# Build folders may be moved elsewhere, e.g. to keep a second checkout apart.
build=${ZH_DEMO_WIN32_DIR:-$PWD/build/win32}
native=${ZH_DEMO_NATIVE_DIR:-$PWD/build/native}

# build DIR TARGET...: the build's progress on one line (a first build takes a
# few minutes), its full output only when it fails.
build_quietly() {
  local dir=$1; shift
  local log; log=$(mktemp)
  if ! cmake --build "$dir" -j"$jobs" --target "$@" 2>&1 | tee "$log" |
    awk '/^\[[0-9]+\/[0-9]+\]/ { gsub(/[][]/, "", $1); split($1, n, "/"); p = int(100 * n[1] / n[2]);
           if (n[1] > 0 && p >= next_p) { printf "   %3d%% (%s of %s steps)\n", p, n[1], n[2]; next_p = p + 20 } }'; then
    cat "$log"; rm -f "$log"; exit 1
  fi
  rm -f "$log"
}

echo "== building ZaraziHelper.dll (i686, Unicode NSIS plug-in; a development build)"
[ -f "$build/build.ninja" ] || echo "   (a first build compiles SQLite and the plug-in for Windows: a few minutes)"
cmake --preset win32 -B "$build" -DZH_DEV_BUILD=ON >/dev/null
build_quietly "$build" ZaraziHelper zh_test_companion
ls -l "$build/plugin/ZaraziHelper.dll" | awk '{print "   " $NF ": " $5 " bytes"}'

echo "== building the local collection service and the queue inspector (Linux)"
cmake --preset native -B "$native" -DZH_DEV_BUILD=ON >/dev/null
build_quietly "$native" zh_collector zh_inspect
collector=$native/tools/collector/zh_collector
inspect=$native/tools/inspector/zh_inspect

out="$build/demo"
mkdir -p "$out"
echo "== building the demo installer with makensis"
makensis -V2 -INPUTCHARSET UTF8 "-DPLUGIN_DIR=$build/plugin" "-DINCLUDE_DIR=$PWD/Include" \
  "-DOUT_EXE=$out/demo_setup.exe" "-DCOMPANION_DLL=$build/companion/rezurade.dll" demo/demo.nsi

echo "== running demo_setup.exe /S three times under Wine, in a private network namespace"
ZH_PRIVATE_PREFIX="$build/wineprefix-demo" \
  tests/docs/private_wine.sh "$build" demo/acts.sh "$out" "$out/demo_setup.exe" "$collector" "$inspect"
python3 demo/story.py "$out"
echo
echo "(files: ${out#$PWD/}: installer.log, events*.jsonl as the service wrote them, events.db its store, inspect*.txt, funnel.txt)"

# The same funnel as a page, served from the store outside the demo's private
# network so that a browser here can open it; it ends with this terminal, or
# by `kill` of the number it prints.
page_port=${ZH_DEMO_PAGE_PORT:-0}
rm -f "$out/page.port"
"$collector" serve-page --store "$out/events.db" --steps install_start,install_finish,plugin_loaded \
  --http "127.0.0.1:$page_port" --port-file "$out/page.port" >"$out/page.log" 2>&1 &
page_pid=$!
for _ in $(seq 50); do [ -s "$out/page.port" ] && break; sleep 0.1; done
echo
if [ -s "$out/page.port" ]; then
  echo "== the install funnel's page: http://127.0.0.1:$(cat "$out/page.port")/  (serving in the background: kill $page_pid to stop it)"
else
  echo "== the funnel's page did not start: $(cat "$out/page.log")"
fi
