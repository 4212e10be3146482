#!/usr/bin/env bash
# The publisher's program and an unsigned impostor of the same name, each in
# a folder of its own, and a folder link that leads to one of them: the path
# the installer is given goes through that link.
set -euo pipefail
"$ZH_SRC/tests/signing/sign.sh" "$ZH_BUILD" publisher "$ZH_BUILD/helpers/p_exit.exe" \
  "$ZH_WORK/signed/pl_exit.exe"
mkdir -p "$ZH_WORK/impostor"
cp "$ZH_BUILD/helpers/marker.exe" "$ZH_WORK/impostor/pl_exit.exe"
ln -sfn signed "$ZH_WORK/current"
