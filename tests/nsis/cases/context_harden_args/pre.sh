#!/usr/bin/env bash
# A recorder stands in for the prefix's own icacls.exe in each system folder,
# whichever of them the hardening starts. check.sh puts the originals back.
set -euo pipefail
. "$ZH_SRC/tests/wine/env.sh" "$ZH_BUILD"
. "$ZH_SRC/tests/nsis/lib/icacls_lib.sh"
icacls_stand_in a_args.exe args
