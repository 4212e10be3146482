# Sourced by this case's scripts: a prefix of its own (its pinned-taskbar
# folder is turned into a link, which the shared prefix's cases use).
export ZH_WINEPREFIX="$ZH_BUILD/wineprefix-taskbarlinks"
. "$ZH_SRC/tests/wine/env.sh" "$ZH_BUILD"
PINNED_PARENT="$(zh_wine_appdata)/Microsoft/Internet Explorer/Quick Launch/User Pinned"
PINNED="$PINNED_PARENT/TaskBar"
# The user's real folder while the link stands in its place, and back.
PINNED_OTHER="$PINNED_PARENT/TaskBar.flip"
LINKS_LOGDIR="$(zh_wine_appdata)/Ruzavor/ZaraziPrivate/Global/Logs"
# Folders standing for administrators' folders: the first behind the link of
# the first step, the second behind the link of the race.
ADMIN="$ZH_WORK/admin"
ADMIN_RACE="$ZH_WORK/admin_race"
