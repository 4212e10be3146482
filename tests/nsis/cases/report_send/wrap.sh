#!/usr/bin/env bash
# The installer runs in the report tests' own network namespace and prefix,
# and trusts the test root that signed the companion library: a private
# mount namespace shows it the system CA bundle with that root appended, and
# a wineserver of that prefix started afresh in it reads that bundle.
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
report_ns_up
certs=$("$ZH_SRC/tests/signing/make_certs.sh" "$ZH_BUILD")
bundle=/etc/ssl/certs/ca-certificates.crt
copy=$(mktemp "$certs/bundle.XXXXXX")
trap 'rm -f "$copy"' EXIT
cat "$bundle" "$certs/test-root.pem" >"$copy"
in_ns wineserver -k 2>/dev/null || true
in_ns unshare --mount --propagation private bash -c '
  mount --bind "$1" "$2" || exit 1
  shift 2
  "$@"
' bash "$copy" "$bundle" "$@"
