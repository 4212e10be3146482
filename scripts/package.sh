#!/usr/bin/env bash
# Builds the release zip in the layout NSIS plug-ins ship in, to be unpacked
# into an NSIS folder:
#   Plugins/x86-unicode/ZaraziHelper.dll     (and amd64-unicode when built)
#   Include/ZaraziHelper.nsh
#   Docs/ZaraziHelper/                       reference, README, tools' usage
#   Examples/ZaraziHelper/Example.nsi
#   Bin/zh_inspect.exe                       the queue inspector
#   LICENSE, CHANGELOG.md
# Usage: scripts/package.sh [win32-build-dir] [out-dir]
#   default build: build/win32-release when present, else build/win32.
# A development build (ZH_DEV_BUILD) gives ZaraziHelper-<version>-dev.zip.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
build=${1:-}
if [ -z "$build" ]; then
  build=build/win32
  [ -f build/win32-release/plugin/ZaraziHelper.dll ] && build=build/win32-release
fi
build=$(cd "$build" && pwd)
out=$(mkdir -p "${2:-build/package}" && cd "${2:-build/package}" && pwd)
native=${ZH_NATIVE_DIR:-$src/build/native}

dll=$build/plugin/ZaraziHelper.dll
[ -f "$dll" ] || { echo "no $dll: build the win32 preset first" >&2; exit 1; }
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(sed -n 's/^set(ZH_VERSION "\(.*\)")$/\1/p' cmake/settings.cmake)
name=ZaraziHelper-$version
case "$(cache ZH_DEV_BUILD)" in ON|on|1|TRUE|true|YES|yes) name=$name-dev ;; esac

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
install -D -m644 "$dll" "$stage/Plugins/x86-unicode/ZaraziHelper.dll"
# The 64-bit DLL, once that build exists beside this one.
win64=${ZH_WIN64_DIR:-$(dirname "$build")/win64}
if [ -f "$win64/plugin/ZaraziHelper.dll" ]; then
  install -D -m644 "$win64/plugin/ZaraziHelper.dll" "$stage/Plugins/amd64-unicode/ZaraziHelper.dll"
fi
install -D -m644 Include/ZaraziHelper.nsh "$stage/Include/ZaraziHelper.nsh"
docs=$stage/Docs/ZaraziHelper
install -D -m644 docs/reference.md "$docs/reference.md"
install -D -m644 README.md "$docs/README.md"
install -D -m644 demo/Example.nsi "$stage/Examples/ZaraziHelper/Example.nsi"
install -m644 LICENSE CHANGELOG.md "$stage/"
if [ -f "$build/tools/zh_inspect.exe" ]; then
  install -D -m755 "$build/tools/zh_inspect.exe" "$stage/Bin/zh_inspect.exe"
fi
# The tools' own usage texts, as they print them.
usage() { # usage TITLE FILE COMMAND...
  local title=$1 file=$2; shift 2
  { echo "# $title"; echo; echo '```'; "$@"; echo '```'; } >"$docs/$file"
}
if [ -x "$native/tools/inspector/zh_inspect" ]; then
  usage "zh_inspect: the report queue inspector" zh_inspect.md \
    env WINEPREFIX='$WINEPREFIX' USER='$USER' "$native/tools/inspector/zh_inspect" --help
fi
if [ -x "$native/tools/collector/zh_collector" ]; then
  usage "zh_collector: the local collection service (Linux, for testing installers)" zh_collector.md \
    "$native/tools/collector/zh_collector" --help
fi

rm -f "$out/$name.zip"
(cd "$stage" && TZ=UTC find . -exec touch -d "@${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct 2>/dev/null || date +%s)}" {} + &&
  zip -q -X -r "$out/$name.zip" Plugins Include Docs Examples $( [ -d Bin ] && echo Bin) LICENSE CHANGELOG.md)
echo "$out/$name.zip"
