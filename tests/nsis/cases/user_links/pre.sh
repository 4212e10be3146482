#!/usr/bin/env bash
# A prefix of this case's own with the roaming folder on drive D:, and the
# links of the first step: the log files, the database and the device
# profile, each leading to a file outside the user's folders.
set -euo pipefail
. "$(dirname "$0")/env_links.sh"
zh_ensure_prefix
if [ ! -L "$LINKS_ROAMING" ]; then
  mkdir -p "$LINKS_DRIVE"
  rm -rf "$LINKS_DRIVE/Roaming"
  mv "$LINKS_ROAMING" "$LINKS_DRIVE/Roaming"
  ln -s "$LINKS_DRIVE/Roaming" "$LINKS_ROAMING"
  ln -sfn "$LINKS_DRIVE" "$WINEPREFIX/dosdevices/d:"
fi
rm -rf "$LINKS_DRIVE/Roaming/Ruzavor"
mkdir -p "$LINKS_GLOBAL/Logs" "$LINKS_GLOBAL/Upgrade" "$LINKS_ROAMING/Ruzavor/dovaze"
mkdir -p "$OUT/logdir" "$OUT/updir"
for f in log_hard log_sym db journal profile client_log backup; do echo "precious $f" >"$OUT/$f.bin"; done
# The log files of this hour and the next (the name carries the hour).
for h in "$(date +%Y%m%d%H)" "$(date -d '+1 hour' +%Y%m%d%H)"; do
  ln -f "$OUT/log_hard.bin" "$LINKS_GLOBAL/Logs/t_user_links_hard_$h.log"
  ln -sf "$OUT/log_sym.bin" "$LINKS_GLOBAL/Logs/t_user_links_sym_$h.log"
done
ln -f "$OUT/db.bin" "$LINKS_GLOBAL/Upgrade/$LINKS_DB"
ln -f "$OUT/profile.bin" "$LINKS_ROAMING/Ruzavor/dovaze/GlobalMgr.db"
