# Sourced by this case's scripts: its own prefix (links are planted all over
# the user's folders, which the shared prefix's cases use), whose roaming
# folder is relocated to another drive the way some users have it.
export ZH_WINEPREFIX="$ZH_BUILD/wineprefix-userlinks"
. "$ZH_SRC/tests/wine/env.sh" "$ZH_BUILD"
LINKS_DRIVE="$ZH_BUILD/wineprefix-userlinks-d"
LINKS_ROAMING="$WINEPREFIX/drive_c/users/$(zh_wine_user)/AppData/Roaming"
LINKS_GLOBAL="$LINKS_ROAMING/Ruzavor/ZaraziPrivate/Global"
LINKS_KEY=$(sed -n 's/^ZH_APP_KEY:[A-Z]*=//p' "$ZH_BUILD/CMakeCache.txt")
LINKS_DB="sv_${LINKS_KEY}_05.db"
OUT="$ZH_WORK/outside"
