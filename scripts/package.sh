#!/usr/bin/env bash
# Builds the release zip in the layout NSIS plug-ins ship in, to be unpacked
# into an NSIS folder:
#   Plugins/x86-unicode/ZaraziHelper.dll
#   Plugins/amd64-unicode/ZaraziHelper.dll
#   Include/ZaraziHelper.nsh
#   Docs/ZaraziHelper/                       reference, README, tools' usage
#   Examples/ZaraziHelper/Example.nsi
#   Bin/zh_inspect.exe, Bin/zh_collector.exe the queue inspector, the local
#                                            collection service
#   Kit/zh-try.sh                            tries a script's installer under
#                                            Wine (Docs/ZaraziHelper/kit.md)
#   LICENSE, CHANGELOG.md
# It builds what it packs first (configuring a missing build folder from its
# preset): the x86 build, the amd64 build beside it (win64, or win64-release
# for a release x86 build) and the native tools whose usage texts go into
# Docs; it stops naming every file it still lacks.
# Usage: scripts/package.sh [win32-build-dir] [out-dir]
#   default build: build/win32-release when configured, else build/win32.
#   ZH_WIN64_DIR, ZH_NATIVE_DIR: other amd64 and native build folders.
# A development build (ZH_DEV_BUILD) gives ZaraziHelper-<version>-dev.zip.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
build=${1:-}
if [ -z "$build" ]; then
  build=build/win32
  [ -f build/win32-release/CMakeCache.txt ] && build=build/win32-release
fi
mkdir -p "$build"
build=$(cd "$build" && pwd)
out=$(mkdir -p "${2:-build/package}" && cd "${2:-build/package}" && pwd)
cache() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }
is_on() { case "$1" in ON|on|1|TRUE|true|YES|yes) return 0 ;; esac; return 1; }

# A folder that was never configured takes the x86 build's kind (a release
# x86 build gets release amd64 beside it); a configured one must match it.
if [ -f "$build/CMakeCache.txt" ]; then
  dev=OFF; is_on "$(cache "$build" ZH_DEV_BUILD)" && dev=ON
else
  dev=ON; case "$(basename "$build")" in *release*) dev=OFF ;; esac
fi
suffix=; [ $dev = ON ] || suffix=-release
win64=${ZH_WIN64_DIR:-$(dirname "$build")/win64$suffix}
native=${ZH_NATIVE_DIR:-$src/build/native}
# The settings both DLLs must share: they report to the same service.
shared=(ZH_PUBLISHER_NAME ZH_APP_KEY ZH_DEBUG_APP_KEY ZH_PAYLOAD_KEY ZH_SEALED_KEY
  ZH_COLLECT_HOST ZH_COLLECT_PORT)
configure() { # configure DIR PRESET DEV [-DNAME=VALUE...]
  [ -f "$1/CMakeCache.txt" ] && return 0
  echo "package: configuring $1 ($2)" >&2
  local dir=$1 preset=$2 devflag=$3; shift 3
  cmake --preset "$preset" -B "$dir" -DZH_DEV_BUILD="$devflag" "$@" >/dev/null
}
mkdir -p "$src/build"
{
  # One packing at a time per checkout: the package tests of several hosts
  # may ask for the same builds at once.
  flock 9
  x86_preset=win32; [ $dev = ON ] || x86_preset=win32-release
  configure "$build" $x86_preset $dev
  from_x86=()
  for v in "${shared[@]}"; do from_x86+=("-D$v=$(cache "$build" "$v")"); done
  configure "$win64" win64 $dev "${from_x86[@]}"
  configure "$native" native ON
  w64dev=OFF; is_on "$(cache "$win64" ZH_DEV_BUILD)" && w64dev=ON
  [ "$w64dev" = $dev ] || { echo "package: $win64 has ZH_DEV_BUILD=$w64dev, $build has $dev" >&2; exit 1; }
  for v in "${shared[@]}"; do
    [ "$(cache "$win64" "$v")" = "$(cache "$build" "$v")" ] ||
      { echo "package: $v differs between $build and $win64" >&2; exit 1; }
  done
  jobs=${ZH_JOBS:-4}
  cmake --build "$build" -j"$jobs" --target ZaraziHelper zh_inspect zh_collector >&2
  cmake --build "$win64" -j"$jobs" --target ZaraziHelper >&2
  cmake --build "$native" -j"$jobs" --target zh_inspect zh_collector >&2
} 9>"$src/build/.package.lock"

dll=$build/plugin/ZaraziHelper.dll
dll64=$win64/plugin/ZaraziHelper.dll
missing=()
for f in "$dll" "$dll64" "$build/tools/zh_inspect.exe" "$build/tools/zh_collector.exe" \
  "$native/tools/inspector/zh_inspect" "$native/tools/collector/zh_collector"; do
  [ -f "$f" ] || missing+=("$f")
done
[ ${#missing[@]} = 0 ] || { printf 'package: missing %s\n' "${missing[@]}" >&2; exit 1; }
version=$(sed -n 's/^set(ZH_VERSION "\(.*\)")$/\1/p' cmake/settings.cmake)
name=ZaraziHelper-$version
[ $dev = ON ] && name=$name-dev

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
install -D -m644 "$dll" "$stage/Plugins/x86-unicode/ZaraziHelper.dll"
install -D -m644 "$dll64" "$stage/Plugins/amd64-unicode/ZaraziHelper.dll"
install -D -m644 Include/ZaraziHelper.nsh "$stage/Include/ZaraziHelper.nsh"
docs=$stage/Docs/ZaraziHelper
install -D -m644 docs/reference.md "$docs/reference.md"
install -D -m644 docs/kit.md "$docs/kit.md"
install -D -m755 kit/zh-try.sh "$stage/Kit/zh-try.sh"
install -D -m644 README.md "$docs/README.md"
install -D -m644 demo/Example.nsi "$stage/Examples/ZaraziHelper/Example.nsi"
install -m644 LICENSE CHANGELOG.md "$stage/"
install -D -m755 "$build/tools/zh_inspect.exe" "$stage/Bin/zh_inspect.exe"
install -D -m755 "$build/tools/zh_collector.exe" "$stage/Bin/zh_collector.exe"
# The tools' own usage texts, as they print them.
usage() { # usage TITLE FILE COMMAND...
  local title=$1 file=$2; shift 2
  { echo "# $title"; echo; echo '```'; "$@"; echo '```'; } >"$docs/$file"
}
usage "zh_inspect: the report queue inspector (Bin\\zh_inspect.exe)" zh_inspect.md \
  env WINEPREFIX='$WINEPREFIX' USER='$USER' "$native/tools/inspector/zh_inspect" --help
usage "zh_collector: the local collection service for testing installers (Bin\\zh_collector.exe)" \
  zh_collector.md "$native/tools/collector/zh_collector" --help

rm -f "$out/$name.zip"
(cd "$stage" && TZ=UTC find . -exec touch -d "@${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct 2>/dev/null || date +%s)}" {} + &&
  zip -q -X -r "$out/$name.zip" Plugins Include Docs Examples Bin Kit LICENSE CHANGELOG.md)
echo "$out/$name.zip"
