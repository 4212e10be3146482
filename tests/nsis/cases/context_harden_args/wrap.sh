#!/usr/bin/env bash
# Wine prefers its built-in icacls to the file in system32: load the file.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}icacls.exe=n"
exec "$@"
