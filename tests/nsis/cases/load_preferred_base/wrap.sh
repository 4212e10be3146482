#!/usr/bin/env bash
# The loader's trace of every DLL load goes to the installer's output.
WINEDEBUG=+loaddll exec "$@"
