#!/usr/bin/env bash
# Markers stand in for the prefix's own icacls.exe in each system folder, so
# that the check can tell which folder the hardening started it from.
# check.sh puts the originals back.
set -euo pipefail
. "$ZH_SRC/tests/wine/env.sh" "$ZH_BUILD"
. "$ZH_SRC/tests/nsis/lib/icacls_lib.sh"
icacls_stand_in marker.exe ran
