#!/usr/bin/env bash
# Wine starts its built-in icacls for a program in system32 unless told to
# load the file that is there: the marker. Inherited by the installer's
# children only.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;icacls.exe=n"
exec "$@"
