#!/usr/bin/env bash
# The trace a script author's test run turns on.
export ZARAZIHELPER_TRACE=1
exec "$@"
