# Sourced by this case's scripts: its own prefix (its device-profile folder
# is exchanged for a link while it runs, which the shared prefix's cases
# would meet).
export ZH_WINEPREFIX="$ZH_BUILD/wineprefix-profilerace"
. "$ZH_SRC/tests/wine/env.sh" "$ZH_BUILD"
RACE_RUZAVOR="$WINEPREFIX/drive_c/users/$(zh_wine_user)/AppData/Roaming/Ruzavor"
RACE_DIR="$RACE_RUZAVOR/dovaze"
# The link's place while the real folder stands in the user's folder.
RACE_ASIDE="$ZH_WORK/aside/dovaze"
PROTECTED="$ZH_WORK/protected"
PRECIOUS="precious profile of another account"
