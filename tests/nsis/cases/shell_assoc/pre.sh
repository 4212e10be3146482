#!/usr/bin/env bash
# Starts from no association of our test extensions, and one extension the
# machine already knows, with its own type and another program id.
set -euo pipefail
for ext in .zrza .zrzb ZrzC; do
  wine reg delete "HKCU\\Software\\Classes\\$ext" /f >/dev/null 2>&1 || true
done
wine reg add 'HKCU\Software\Classes\.zrzb' /ve /d "old type" /f >/dev/null
wine reg add 'HKCU\Software\Classes\.zrzb\OpenWithProgids' /v Other.Progid /t REG_SZ /d "" /f >/dev/null
