#!/usr/bin/env bash
# The release guard: an optimised build with any development value stops with
# a message naming it, unless it is marked as a development build; a release
# with its own values configures. Usage: release_guard.sh [scratch-dir]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scratch=${1:-$(mktemp -d)}
fail=0
rel=(-DZH_PUBLISHER_NAME=Ruzavor\ Ltd -DZH_APP_KEY=7REL8APP9KEY0ABC -DZH_DEBUG_APP_KEY=7REL8DBG9KEY0ABC
  -DZH_PAYLOAD_KEY=RelPayloadKey16! -DZH_COLLECT_HOST=collect.example.com
  "-DZH_SEALED_KEY=$(printf 'R%.0s' $(seq 172))")
n=0
# try WANT NEEDLE ARGS...: configure; WANT is ok or refused; NEEDLE is a text
# the message must hold when refused.
try() {
  local want=$1 needle=$2; shift 2
  n=$((n + 1))
  local dir="$scratch/case$n"
  rm -rf "$dir"
  out=$(cmake -S "$here/guard_project" -B "$dir" "$@" 2>&1 | tr -s " \n" "  ")
  local rc=$?
  if [ "$want" = ok ] && [ $rc -ne 0 ]; then
    echo "case $n ($*): should configure, got:"; echo "$out"; fail=1
  elif [ "$want" = refused ]; then
    if [ $rc -eq 0 ]; then echo "case $n ($*): should be refused"; fail=1
    elif ! grep -qF -- "$needle" <<<"$out"; then echo "case $n ($*): message lacks '$needle':"; echo "$out"; fail=1
    fi
  fi
}
try refused "ZH_PUBLISHER_NAME, ZH_APP_KEY, ZH_DEBUG_APP_KEY, ZH_PAYLOAD_KEY, ZH_SEALED_KEY, ZH_COLLECT_HOST" -DCMAKE_BUILD_TYPE=Release
try refused "-DZH_DEV_BUILD=ON" -DCMAKE_BUILD_TYPE=MinSizeRel
try refused "development settings: ZH_APP_KEY." -DCMAKE_BUILD_TYPE=MinSizeRel "${rel[@]}" -DZH_APP_KEY=0ZRZ1DEV2APP3KEY
try refused "development settings: ZH_SEALED_KEY." -DCMAKE_BUILD_TYPE=RelWithDebInfo "${rel[@]}" "-DZH_SEALED_KEY=$(sed -n 's/^set(ZH_DEV_SEALED_KEY "\(.*\)")$/\1/p' "$here/../../cmake/settings.cmake")"
try refused "development settings: ZH_COLLECT_HOST." -DCMAKE_BUILD_TYPE=Release "${rel[@]}" -DZH_COLLECT_HOST=localhost
try refused "development settings: ZH_COLLECT_HOST." -DCMAKE_BUILD_TYPE=Release "${rel[@]}" -DZH_COLLECT_HOST=127.0.0.2
for host in 203.0.113.7 10.0.0.1 2001:db8::7 ""; do
  try refused "the collection host must be a host name" -DCMAKE_BUILD_TYPE=Release "${rel[@]}" "-DZH_COLLECT_HOST=$host"
done
try ok "" -DCMAKE_BUILD_TYPE=Release "${rel[@]}" -DZH_COLLECT_HOST=collect-2.example.net
try refused "development settings: ZH_PUBLISHER_NAME." -DCMAKE_BUILD_TYPE=Release "${rel[@]}" "-DZH_PUBLISHER_NAME=Ruzavor Development Publisher"
try ok "" -DCMAKE_BUILD_TYPE=Release "${rel[@]}"
try ok "" -DCMAKE_BUILD_TYPE=MinSizeRel -DZH_DEV_BUILD=ON
try ok "" -DCMAKE_BUILD_TYPE=Debug
rm -rf "$scratch"/case*
exit $fail
