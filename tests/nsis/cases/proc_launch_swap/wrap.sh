#!/usr/bin/env bash
# The installer trusts the test root (its own mount namespace only).
exec "$ZH_SRC/tests/signing/with_test_root.sh" "$ZH_BUILD" "$@"
