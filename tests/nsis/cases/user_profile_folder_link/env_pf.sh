# Sourced by this case's scripts: a prefix of its own, since the publisher's
# folder in the user's roaming folder is replaced by a link.
export ZH_WINEPREFIX="$ZH_BUILD/wineprefix-profilefolder"
. "$ZH_SRC/tests/wine/env.sh" "$ZH_BUILD"
PF_PUBLISHER="$WINEPREFIX/drive_c/users/$(zh_wine_user)/AppData/Roaming/Ruzavor"
PF_OUT="$ZH_WORK/outside"
