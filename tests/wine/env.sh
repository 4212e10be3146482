# Sourced by the Wine test scripts. Sets up a private, headless prefix inside
# the build tree; created on first use. It is a 32-bit one unless the build
# folder's wine.env (written by its configuration) asks for ZH_WINE_ARCH=win64:
# a 64-bit prefix that runs the 32-bit programs through WOW64, as users'
# machines do. Scripts read ZH_WINE_ARCH to state the facts of that host.
# Usage: . env.sh [build-dir]   (default: $ZH_BINARY_DIR, else build/win32)
_zh_src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
ZH_BUILD=${1:-${ZH_BINARY_DIR:-$_zh_src/build/win32}}
ZH_WINE_ARCH=win32 ZH_DLL_ARCH=x86 ZH_OTHER_HELPERS=
# shellcheck disable=SC1091
[ -f "$ZH_BUILD/wine.env" ] && . "$ZH_BUILD/wine.env"
# Programs of the other bitness, for namesakes across bitness on a 64-bit
# host; a 32-bit host has only one, so the build's own stand in.
if [ "$ZH_WINE_ARCH" = win32 ] && [ -z "$ZH_OTHER_HELPERS" ]; then ZH_OTHER_HELPERS=$ZH_BUILD/helpers; fi
export ZH_WINE_ARCH ZH_DLL_ARCH ZH_OTHER_HELPERS
export WINEPREFIX=${ZH_WINEPREFIX:-$ZH_BUILD/wineprefix}
export WINEARCH=$ZH_WINE_ARCH WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
export ZH_BUILD ZH_SRC=$_zh_src

zh_wine_user() { echo "${USER:-$(id -un)}"; }
# Linux path of the Wine user's roaming application-data folder.
zh_wine_appdata() { echo "$WINEPREFIX/drive_c/users/$(zh_wine_user)/AppData/Roaming"; }

zh_ensure_prefix() {
  [ -f "$WINEPREFIX/.zh-ready" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    [ -f "$WINEPREFIX/.zh-ready" ] && exit 0
    # A set-up cut short (its wineserver ended under it on a loaded machine)
    # leaves a prefix with no system DLLs: made again once, never marked ready.
    for attempt in 1 2; do
      wineserver -k </dev/null >/dev/null 2>&1 || true
      rm -rf "$WINEPREFIX"
      wineboot -i </dev/null >/dev/null 2>&1
      wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
      wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
      wineserver -w </dev/null >/dev/null 2>&1
      [ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ] && break
    done
    [ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ] ||
      { echo "could not make the Wine prefix $WINEPREFIX" >&2; exit 1; }
    touch "$WINEPREFIX/.zh-ready"
  ) 9>"$WINEPREFIX.lock"
}

# Path of a helper program of the other bitness (see ZH_OTHER_HELPERS); fails
# with a clear message when that build is missing.
zh_other_helper() {
  local f="$ZH_OTHER_HELPERS/$1"
  [ -f "$f" ] || { echo "missing $f: build the other architecture's preset first (scripts/test.sh builds both)" >&2; return 1; }
  echo "$f"
}
