# Sourced by this case's scripts: a prefix of its own, since the user's
# roaming folder itself is replaced by a link (which every other case's
# files live under).
export ZH_WINEPREFIX="$ZH_BUILD/wineprefix-userroot"
. "$ZH_SRC/tests/wine/env.sh" "$ZH_BUILD"
ROOT_ROAMING="$WINEPREFIX/drive_c/users/$(zh_wine_user)/AppData/Roaming"
ROOT_VICTIM="$WINEPREFIX/drive_c/ProgramData/ZhRootPub"
