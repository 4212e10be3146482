#!/usr/bin/env bash
# The publisher's program, and an unsigned impostor that leaves a marker
# beside its own path if it is ever started.
set -euo pipefail
"$ZH_SRC/tests/signing/sign.sh" "$ZH_BUILD" publisher "$ZH_BUILD/helpers/p_exit.exe" "$ZH_WORK/genuine.exe"
cp "$ZH_BUILD/helpers/marker.exe" "$ZH_WORK/impostor.exe"
mkdir -p "$ZH_WORK/swap"
cp "$ZH_WORK/genuine.exe" "$ZH_WORK/swap/pl_exit.exe"
