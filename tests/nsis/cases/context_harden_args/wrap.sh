#!/usr/bin/env bash
# Wine starts its built-in icacls for a program in a system folder unless told
# to load the file that is there: the recorder. Inherited by the installer's
# children only.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;icacls.exe=n"
exec "$@"
