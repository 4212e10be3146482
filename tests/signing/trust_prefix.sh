#!/usr/bin/env bash
# Prints the Linux path of the installer log folder of the prefix that
# with_test_root.sh runs in. Usage: trust_prefix.sh <build-dir>
set -euo pipefail
echo "$1/wineprefix-trust/drive_c/users/${USER:-$(id -un)}/AppData/Roaming/Ruzavor/ZaraziPrivate/Global/Logs"
