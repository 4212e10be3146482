#!/usr/bin/env bash
# Installs what both builds and the tests need. Idempotent: when everything is
# present it only checks and returns within a second or two.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
third="$here/third_party/.fetched"

sudo_() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

pkgs=(
  cmake ninja-build pkg-config g++ clang libclang-rt-14-dev clang-format
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine32:i386 wine64 nsis osslsigncode openssl ca-certificates
  zlib1g-dev libssl-dev nlohmann-json3-dev libsqlitecpp-dev libsqlite3-dev
  googletest libgtest-dev libbenchmark-dev
  python3 dpkg-dev iproute2
  strace patch tcl
  postgresql libpq-dev chromium chromium-driver fonts-dejavu-core
)

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  dpkg --print-foreign-architectures | grep -qx i386 || sudo_ dpkg --add-architecture i386
  sudo_ apt-get update -qq
  sudo_ env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# SQLite, SQLiteCpp and zlib for the Windows build come from Debian's source
# packages. The source list is derived from the machine's own apt sources at
# run time and kept private, so the system's apt set-up is never touched.
# fetch_source <package>: the package's source files into $work/dl.
fetch_source() {
  work="$third/apt"
  rm -rf "$work"; mkdir -p "$work/parts" "$work/lists/partial" "$work/dl"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$work/parts/$(basename "$f")"
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$work/parts/from-list.list" || true
  fi
  aptopts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/parts"
           -o "Dir::State::Lists=$work/lists" -o APT::Sandbox::User=root)
  apt-get "${aptopts[@]}" update -qq >/dev/null
  (cd "$work/dl" && apt-get "${aptopts[@]}" source --download-only "$1" >/dev/null 2>&1) && return 0
  # A mirror may lack the newest version (a security update, say): then the
  # others the lists name, newest first.
  local v
  for v in $(apt-cache "${aptopts[@]}" showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' |
             sort -rV | uniq); do
    rm -rf "$work/dl"; mkdir -p "$work/dl"
    if (cd "$work/dl" && apt-get "${aptopts[@]}" source --download-only "$1=$v" >/dev/null 2>&1); then
      echo "deps: the newest $1 source could not be fetched; took $v"
      return 0
    fi
  done
  echo "deps: no source of $1 could be fetched" >&2
  return 1
}

if ! ls "$third"/sqlitecpp/src/Database.cpp >/dev/null 2>&1; then
  fetch_source sqlitecpp
  tarball=$(ls "$work"/dl/sqlitecpp_*.orig.tar.* | head -1)
  rm -rf "$third/sqlitecpp"; mkdir -p "$third/sqlitecpp"
  tar -xf "$tarball" -C "$third/sqlitecpp" --strip-components=1
  rm -rf "$work"
  echo "deps: fetched sqlitecpp sources into $third/sqlitecpp"
fi

# SQLite's own source tree with Debian's patches applied: the Windows build
# generates its amalgamation from it with the SQL it leaves out
# (cmake/third_party_win.cmake).
if [ ! -f "$third/sqlite3/configure" ]; then
  fetch_source sqlite3
  rm -rf "$third/sqlite3"
  dpkg-source -x "$(ls "$work"/dl/sqlite3_*.dsc | head -1)" "$third/sqlite3" >/dev/null 2>&1
  rm -rf "$work" "$third"/sqlite3_*.orig*.tar.*  # dpkg-source links the tarballs beside it
  echo "deps: fetched sqlite3 sources into $third/sqlite3"
fi

# zlib's sources with Debian's patches applied: the Windows build compiles the
# parts the DLL uses, for size (cmake/third_party_win.cmake).
if [ ! -f "$third/zlib/deflate.c" ]; then
  fetch_source zlib
  rm -rf "$third/zlib"
  dpkg-source -x "$(ls "$work"/dl/zlib_*.dsc | head -1)" "$third/zlib" >/dev/null 2>&1
  rm -rf "$work" "$third"/zlib_*.orig*.tar.*
  echo "deps: fetched zlib sources into $third/zlib"
fi
