#!/usr/bin/env bash
# The loader's trace shows whether the host could free the plug-in before the
# process ended.
WINEDEBUG=+module exec "$@"
