#!/usr/bin/env bash
# The release zip: built by scripts/package.sh, it holds the conventional
# layout; unpacked into a clean NSIS folder (a copy of the system's, with
# nothing of ours) it builds the example installer with no extra paths, the
# DLL reports the build's version, and the installer runs under Wine.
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
for entry in Plugins/x86-unicode/ZaraziHelper.dll Include/ZaraziHelper.nsh \
  Docs/ZaraziHelper/reference.md Docs/ZaraziHelper/README.md Docs/ZaraziHelper/zh_inspect.md \
  Docs/ZaraziHelper/zh_collector.md Examples/ZaraziHelper/Example.nsi Bin/zh_inspect.exe \
  LICENSE CHANGELOG.md; do
  grep -qxF "$entry" <<<"$listing" || bad "the zip lacks $entry"
done
if [ -f "$(dirname "$build")/win64/plugin/ZaraziHelper.dll" ]; then
  grep -qxF Plugins/amd64-unicode/ZaraziHelper.dll <<<"$listing" || bad "the zip lacks the amd64 DLL"
fi
grep -q "^## $version" "$src/CHANGELOG.md" || bad "CHANGELOG.md has no entry for $version"

nsis="$work/nsis"
cp -r /usr/share/nsis "$nsis"
unzip -q "$zip" -d "$nsis"
export NSISDIR=$nsis
mkdir -p "$work/example"
cp "$nsis/Examples/ZaraziHelper/Example.nsi" "$work/example/"
(cd "$work/example" && makensis -V2 Example.nsi >makensis.log 2>&1) || { cat "$work/example/makensis.log"; bad "the example did not build"; }
printf '!getdllversion "%s" V_\n!if "${V_1}.${V_2}.${V_3}" != "%s"\n!error "DLL version ${V_1}.${V_2}.${V_3}"\n!endif\nUnicode true\nOutFile v.exe\nSection\nSectionEnd\n' \
  "$nsis/Plugins/x86-unicode/ZaraziHelper.dll" "$version" >"$work/example/version.nsi"
(cd "$work/example" && makensis -V1 version.nsi) || bad "the DLL does not carry version $version"

. "$src/tests/wine/env.sh" "$build"
logdir="$(zh_wine_appdata)/Ruzavor/ZaraziPrivate/Global/Logs"
rm -f "$logdir"/zh_example_*.log
if [ -f "$work/example/ZaraziHelperExample.exe" ]; then
  timeout 60 wine "$work/example/ZaraziHelperExample.exe" /S >"$work/example/wine.log" 2>&1 || bad "the example installer failed"
  grep -qF "example installer finished" "$logdir"/zh_example_*.log 2>/dev/null || bad "the example installer did not finish its work"
fi
# The shipped inspector runs on Windows: its usage, and a clear failure for
# a database that is not there (which it must not create).
insp="$nsis/Bin/zh_inspect.exe"
wine "$insp" --help 2>/dev/null | grep -q "read-only and never changed" || bad "zh_inspect.exe --help"
set +e
msg=$(wine "$insp" 'C:\no\such\sv_X_05.db' 2>&1 >/dev/null); rc=$?
set -e
[ $rc = 1 ] && grep -q "cannot read" <<<"$msg" || bad "zh_inspect.exe on a missing database: exit $rc, '$msg'"

[ $fail = 0 ] && echo "ok   $(basename "$zip"): layout, clean NSIS build, version $version, runs"
exit $fail
