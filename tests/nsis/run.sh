#!/usr/bin/env bash
# One acceptance case, tests/nsis/cases/<name>/: builds case.nsi with
# makensis, runs pre.sh if present, runs the installer silently under Wine
# (through wrap.sh if present), compares what it recorded with `expected`,
# then runs check.sh if present. Usage: run.sh <name> [build-dir]
set -euo pipefail
name=$1
here=$(cd "$(dirname "$0")" && pwd)
case_dir="$here/cases/$name"
. "$here/../wine/env.sh" "${2:-}"
zh_ensure_prefix

work="$ZH_BUILD/nsis/$name"
rm -rf "$work"; mkdir -p "$work"
winpath() { echo "Z:$(echo "$1" | tr '/' '\\')"; }
export ZH_WORK=$work ZH_APPDATA=$(zh_wine_appdata)
export ZH_LOGDIR="$ZH_APPDATA/Ruzavor/ZaraziPrivate/Global/Logs"

# A 64-bit DLL is a plug-in of 64-bit installers: the amd64-unicode stubs.
target=()
if [ "$ZH_DLL_ARCH" = amd64 ]; then
  target=(-XTarget\ amd64-unicode "-X!addplugindir /amd64-unicode \"$ZH_BUILD/plugin\"")
fi
makensis -V2 -INPUTCHARSET UTF8 "${target[@]}" \
  "-DPLUGIN_DIR=$ZH_BUILD/plugin" "-DOUT_EXE=$work/$name.exe" \
  "-DHELPERS_DIR=$(winpath "$ZH_BUILD/helpers")" "-DWORK_DIR=$(winpath "$work")" \
  "-DOTHER_HELPERS_DIR=$(winpath "${ZH_OTHER_HELPERS:-$ZH_BUILD/helpers}")" \
  "-DINCLUDE_DIR=$here/lib" "$case_dir/case.nsi" >"$work/makensis.log" 2>&1 || {
  cat "$work/makensis.log"; echo "makensis failed for $name"; exit 1; }

# Scripts log as "t_<name>": start each run with no old lines.
rm -f "$ZH_LOGDIR/t_${name}_2"*.log  # not t_<name>_<other case>_...
if [ -x "$case_dir/pre.sh" ]; then
  "$case_dir/pre.sh" || { rc=$?; echo "pre.sh of $name failed with $rc"; exit 1; }
fi
set +e
# wrap.sh, when present, runs the installer (e.g. in a private namespace).
wrap=(); [ -x "$case_dir/wrap.sh" ] && wrap=("$case_dir/wrap.sh")
timeout "${ZH_NSIS_TIMEOUT:-120}" "${wrap[@]}" wine "$work/$name.exe" /S >"$work/wine.log" 2>&1
rc=$?
set -e
if [ $rc -ne 0 ]; then
  echo "installer exited with $rc"; tail -20 "$work/wine.log"
fi
if [ ! -f "$work/results.txt" ]; then
  echo "no results file was written"; exit 1
fi
iconv -f UTF-16 -t UTF-8 "$work/results.txt" | tr -d '\r' >"$work/results.utf8"
python3 "$here/lib/compare.py" "$case_dir/expected" "$work/results.utf8"
if [ -x "$case_dir/check.sh" ]; then
  RESULTS="$work/results.utf8" "$case_dir/check.sh"
fi
