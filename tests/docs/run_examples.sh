#!/usr/bin/env bash
# Builds every example of docs/reference.md with makensis against the built
# DLL and Include/ZaraziHelper.nsh, runs each silently under Wine and checks
# what its annotations promise; then checks that the include file refuses a
# non-Unicode script. Runs through private_wine.sh, so the examples neither
# see nor disturb other tests (processes, named objects, the registry, port
# 8081).
# Usage: run_examples.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build/win32}" && pwd)
if [ -z "${ZH_PRIVATE_WINE:-}" ]; then
  exec "$here/private_wine.sh" "$build" "$0" "$build"
fi
. "$here/../wine/env.sh" "$build"
src=$ZH_SRC
work="$build/docs"
rm -rf "$work"; mkdir -p "$work"
logdir="$(zh_wine_appdata)/Ruzavor/ZaraziPrivate/Global/Logs"
winpath() { echo "Z:$(echo "$1" | tr '/' '\\')"; }

# The report examples reach a collection service, as a script author's would.
collector=${ZH_NATIVE_COLLECTOR:-$(sed -n 's/^ZH_NATIVE_COLLECTOR:[A-Z]*=//p' "$build/CMakeCache.txt")}
if [ -x "$collector" ]; then
  "$collector" --quiet --out "$work/events.jsonl" >"$work/collector.log" 2>&1 &
  collector_pid=$!
fi
trap '[ -n "${collector_pid:-}" ] && kill $collector_pid 2>/dev/null || true' EXIT

names=$(python3 "$here/extract_examples.py" "$src/docs/reference.md" "$work")
fail=0
# Compile in parallel: makensis is most of the time.
pids=()
for n in $names; do
  (makensis -V2 -INPUTCHARSET UTF8 "-DFRAME=$here/frame.nsh" "-DPLUGIN_DIR=$build/plugin" \
    "-DZH_INCLUDE=$src/Include" "-DOUT_EXE=$work/$n/$n.exe" "$work/$n/case.nsi" \
    >"$work/$n/makensis.log" 2>&1 || echo failed >"$work/$n/makensis.failed") &
  pids+=($!)
done
wait "${pids[@]}"
rm -rf "$logdir"
for n in $names; do
  d="$work/$n"
  if [ -f "$d/makensis.failed" ]; then
    echo "FAIL $n: makensis"; cat "$d/makensis.log"; fail=1; continue
  fi
  rm -rf "$logdir"
  if ! (cd "$d" && timeout 60 wine "$d/$n.exe" /S >"$d/wine.log" 2>&1); then
    echo "FAIL $n: the installer exited with an error"; tail "$d/wine.log"; fail=1; continue
  fi
  touch "$d/results.txt"
  iconv -f UTF-16LE -t UTF-8 "$d/results.txt" | tr -d '\r' >"$d/results.utf8"
  ok=1
  python3 "$src/tests/nsis/lib/compare.py" "$d/expected" "$d/results.utf8" || ok=0
  while IFS= read -r text; do
    [ -n "$text" ] || continue
    grep -rqF -- "$text" "$logdir" 2>/dev/null || { echo "$n: the log lacks: $text"; ok=0; }
  done <"$d/log_has"
  if [ $ok = 1 ]; then echo "ok   $n"; else echo "FAIL $n (${d#$build/})"; fail=1; fi
done

# The reporting example's two events reached the service.
if [ -n "${collector_pid:-}" ]; then kill $collector_pid 2>/dev/null; wait $collector_pid 2>/dev/null || true; fi
codes=$(python3 -c 'import json,sys; print(" ".join(json.loads(l)["event_code"] for l in open(sys.argv[1]) if l.strip()))' "$work/events.jsonl" 2>/dev/null || true)
if [ "$codes" = "install_start install_finish" ]; then echo "ok   reported events delivered"
else echo "FAIL the reporting example's events: '$codes'"; fail=1; fi

# Every export of the one list has its row in the reference and the README.
for doc in docs/reference.md README.md; do
  missing=$(grep -v '^#' "$src/src/plugin/exports.list" | awk 'NF {print $1}' |
    while read -r e; do grep -qF "| \`$e\` |" "$src/$doc" || echo "$e"; done)
  if [ -n "$missing" ]; then echo "FAIL $doc lacks a row for: $(echo $missing)"; fail=1
  else echo "ok   $doc lists every export"; fi
done

# ... and a heading of its own to link to.
missing=$(grep -v '^#' "$src/src/plugin/exports.list" | awk 'NF {print $1}' |
  while read -r e; do grep -qx "### $e" "$src/docs/reference.md" || echo "$e"; done)
if [ -n "$missing" ]; then echo "FAIL docs/reference.md lacks a heading for: $(echo $missing)"; fail=1
else echo "ok   docs/reference.md has a heading per export"; fi

# The include file stops an ANSI script at build time, with the reason.
mkdir -p "$work/ansi"
printf 'Unicode false\n!addincludedir "%s"\n!include ZaraziHelper.nsh\nOutFile "%s"\nSection\nSectionEnd\n' \
  "$src/Include" "$work/ansi/ansi.exe" >"$work/ansi/case.nsi"
if makensis -V2 "$work/ansi/case.nsi" >"$work/ansi/makensis.log" 2>&1; then
  echo "FAIL ansi: an ANSI script with the include file compiled"; fail=1
elif ! grep -q "ZaraziHelper needs a Unicode installer" "$work/ansi/makensis.log"; then
  echo "FAIL ansi: no clear message:"; cat "$work/ansi/makensis.log"; fail=1
else
  echo "ok   ansi script refused"
fi
# ... also when the script turns ANSI after the include: each macro checks.
mkdir -p "$work/ansi_late"
for use in '${ZhFindZaraziProcess} $0' '${If} ${ZhZaraziRunning}\n${EndIf}' \
  '${ZhMD5Check} a b $0 $1'; do
  printf '!addincludedir "%s"\n!include ZaraziHelper.nsh\nUnicode false\n!addplugindir "%s"\nOutFile "%s"\nSection\n%b\nSectionEnd\n' \
    "$src/Include" "$build/plugin" "$work/ansi_late/ansi.exe" "$use" >"$work/ansi_late/case.nsi"
  if makensis -V2 "$work/ansi_late/case.nsi" >"$work/ansi_late/makensis.log" 2>&1; then
    echo "FAIL ansi after the include: '$use' compiled"; fail=1
  elif ! grep -q "ZaraziHelper needs a Unicode installer" "$work/ansi_late/makensis.log"; then
    echo "FAIL ansi after the include: no clear message for '$use':"; cat "$work/ansi_late/makensis.log"; fail=1
  else
    echo "ok   ansi after the include refused at: $use"
  fi
done
# ... and lets a Unicode amd64 script through (for the 64-bit DLL).
mkdir -p "$work/amd64"
printf 'Unicode true\nTarget amd64-unicode\n!addincludedir "%s"\n!include ZaraziHelper.nsh\n!if "${ZH_PLUGIN_TARGET}" != "amd64-unicode"\n!error "target ${ZH_PLUGIN_TARGET}"\n!endif\nOutFile "%s"\nSection\nSectionEnd\n' \
  "$src/Include" "$work/amd64/amd64.exe" >"$work/amd64/case.nsi"
if makensis -V2 "$work/amd64/case.nsi" >"$work/amd64/makensis.log" 2>&1; then
  echo "ok   amd64-unicode script accepted"
else
  echo "FAIL amd64-unicode script:"; cat "$work/amd64/makensis.log"; fail=1
fi
exit $fail
