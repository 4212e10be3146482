#!/usr/bin/env bash
# Runs a Wine command that trusts the test root, and nothing else does.
# Wine reads the system CA bundle as its root store, once per wineserver
# session, and then serves it to every process of that server. So the command
# gets a private mount namespace in which the bundle is replaced by a copy with
# the test root appended, and a prefix of its own whose wineserver starts
# inside that namespace and is ended with it. The machine's bundle, the tests'
# shared prefix and its wineserver are untouched.
# Usage: with_test_root.sh <build-dir> <command...>
set -euo pipefail
build=$1; shift
here=$(cd "$(dirname "$0")" && pwd)
dir=$("$here/make_certs.sh" "$build")
bundle=/etc/ssl/certs/ca-certificates.crt
[ -f "$bundle" ] || { echo "no CA bundle at $bundle (package ca-certificates)" >&2; exit 1; }
copy=$(mktemp "$dir/bundle.XXXXXX")
trap 'rm -f "$copy"' EXIT
cat "$bundle" "$dir/test-root.pem" >"$copy"
export ZH_WINEPREFIX=$build/wineprefix-trust
unshare --mount --propagation private bash -c '
  set -u
  mount --bind "$1" "$2" || exit 1
  shift 2
  . "$ZH_SRC/tests/wine/env.sh" "$ZH_BUILD"
  zh_ensure_prefix
  trap "wineserver -k 2>/dev/null" EXIT
  "$@"
' bash "$copy" "$bundle" "$@"
