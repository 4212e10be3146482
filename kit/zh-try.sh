#!/usr/bin/env bash
# Try your own installer against the ZaraziHelper release, on Linux under
# Wine, the way the plug-in's own tests do: builds SCRIPT.nsi with makensis
# against this unpacked release, runs it silently in a fresh Wine prefix inside
# a private network (only a loopback and one adapter of its own), with the
# release's Bin\zh_collector.exe up, refusing or down on the address the DLL
# reports to, and prints what the installer pushed, its installer log, the
# events received and the queue left (Bin\zh_inspect.exe).
# Needs: makensis, wine (32-bit; wine64 for --amd64), unshare and ip (root, or
# unprivileged user namespaces), python3.
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: zh-try.sh [options] SCRIPT.nsi [-- INSTALLER-ARGS...]
  --service up|refuse|down  the collection service: answering (default),
                            answering every event with a refusal, or absent
  --amd64                   build with Target amd64-unicode and run it in a
                            64-bit prefix
  --out DIR                 keep the prefix, the installer and every output in
                            DIR (default: ./zh-try-out; emptied first, so it
                            must be new, empty or one of an earlier run)
  --prefix DIR              run in this existing prefix instead of a fresh one
                            (to see what a second run does with the queue)
  --trust-root CERT.pem     the prefix also trusts this root certificate (to try
                            the publisher check with a test signing root)
  --timeout SECONDS         longest installer run (default 120)
  -D NAME=VALUE             passed to makensis as -DNAME=VALUE
The installer runs as "SCRIPT.exe /S INSTALLER-ARGS". Exit status: the
installer's own, or 2 when the script did not build.
EOF
}

kit=$(cd "$(dirname "$0")" && pwd)
release=$(cd "$kit/.." && pwd)
service=up arch=x86 out=$PWD/zh-try-out prefix= root= limit=120 defines=() script= args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --service) service=${2:-}; shift 2 ;;
    --amd64) arch=amd64; shift ;;
    --out) out=${2:-}; shift 2 ;;
    --prefix) prefix=${2:-}; shift 2 ;;
    --trust-root) root=${2:-}; shift 2 ;;
    --timeout) limit=${2:-}; shift 2 ;;
    -D) defines+=("-D${2:-}"); shift 2 ;;
    -D*) defines+=("$1"); shift ;;
    -h | --help) usage; exit 0 ;;
    --) shift; args=("$@"); break ;;
    -*) echo "zh-try: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) [ -z "$script" ] || { echo "zh-try: one script only" >&2; exit 2; }; script=$1; shift ;;
  esac
done
[ -n "$script" ] && [ -f "$script" ] || { usage >&2; exit 2; }
case "$service" in up | refuse | down) ;; *) echo "zh-try: --service up, refuse or down" >&2; exit 2 ;; esac
for f in "Plugins/$arch-unicode/ZaraziHelper.dll" Include/ZaraziHelper.nsh Bin/zh_collector.exe Bin/zh_inspect.exe; do
  [ -f "$release/$f" ] || { echo "zh-try: $release/$f is missing: run me from the unpacked release's Kit folder" >&2; exit 2; }
done
[ -z "$root" ] || [ -f "$root" ] || { echo "zh-try: no certificate $root" >&2; exit 2; }
for tool in makensis wine unshare ip python3; do
  command -v "$tool" >/dev/null || { echo "zh-try: $tool is not installed" >&2; exit 2; }
done
script=$(cd "$(dirname "$script")" && pwd)/$(basename "$script")

if [ -z "${ZH_TRY_INSIDE:-}" ]; then
  mkdir -p "$out"; out=$(cd "$out" && pwd)
  # Wine takes no folder whose path holds a character Windows names cannot.
  case "$out $prefix" in *[*?\"\<\>\|]*)
    echo "zh-try: Wine cannot use a folder named with * ? \" < > or |: $out $prefix" >&2; exit 2 ;;
  esac
  # Only a folder of an earlier run (its mark is ours) or an empty one is
  # emptied: --out ~ or / must never cost a file.
  if ! [ -O "$out/.zh-try-out" ] && [ -n "$(ls -A "$out")" ]; then
    echo "zh-try: $out holds files this kit did not write: name a new or empty folder with --out" >&2
    exit 2
  fi
  touch "$out/.zh-try-out"
  find "$out" -mindepth 1 -maxdepth 1 ! -name prefix ! -name .zh-try-out -exec rm -rf {} +
  [ -n "$prefix" ] || { prefix=$out/prefix; rm -rf "$prefix"; }
  prefix=$(mkdir -p "$prefix" && cd "$prefix" && pwd)

  echo "== building $(basename "$script") against $release ($arch-unicode)"
  target=("-X!addplugindir /$arch-unicode \"$release/Plugins/$arch-unicode\"")
  [ $arch = amd64 ] && target=("-XTarget amd64-unicode" "${target[@]}")
  if ! (cd "$(dirname "$script")" && makensis -V3 "${target[@]}" "-X!addincludedir \"$release/Include\"" \
    "${defines[@]}" "$script") >"$out/makensis.log" 2>&1; then
    cat "$out/makensis.log"; echo "zh-try: the script did not build"; exit 2
  fi
  exe=$(sed -n 's/^Output: "\(.*\)"$/\1/p' "$out/makensis.log" | tail -1)
  case "$exe" in /*) ;; *) exe=$(dirname "$script")/$exe ;; esac
  cp "$exe" "$out/setup.exe"
  echo "   $exe"

  # A private network and mount namespace: the port is ours, a collection host
  # name resolves to the loopback, and a test root goes into a private copy
  # of the CA bundle (Wine reads its root store from there).
  ns=(unshare --net --mount --propagation private)
  [ "$(id -u)" = 0 ] || ns=(unshare --map-root-user --net --mount --propagation private)
  export ZH_TRY_INSIDE=1
  exec "${ns[@]}" "$0" --service "$service" $([ $arch = amd64 ] && echo --amd64) --out "$out" \
    --prefix "$prefix" ${root:+--trust-root "$root"} --timeout "$limit" "$script" -- "${args[@]}"
fi

# ---- inside the namespace
# Only where the outer half put us: what follows mounts over /etc/hosts and the
# CA bundle, which must never happen in the machine's own namespaces (a
# ZH_TRY_INSIDE planted in the environment would otherwise ask for it).
for ns in mnt net; do
  if [ "$(readlink /proc/self/ns/$ns)" = "$(readlink /proc/$PPID/ns/$ns 2>/dev/null)" ]; then
    echo "zh-try: ZH_TRY_INSIDE is set, but this is not the kit's own namespace: unset it" >&2
    exit 2
  fi
done
ip link set lo up
ip link add zh0 address 02:5a:48:54:00:01 type veth peer name zh1 2>/dev/null &&
  ip addr add 10.213.9.1/30 dev zh0 && ip link set zh0 up && ip link set zh1 up || true
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win32; [ $arch = amd64 ] && WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
winpath() { local p=${1//\//\\}; echo "Z:$p"; }

# Where the DLL reports to: the collector of the same release prints it.
addr=$(wine "$release/Bin/zh_collector.exe" --help 2>/dev/null | sed -n 's/.*(default \([^ ]*\):\([0-9]*\);.*/\1 \2/p' | head -1) || true
[ -n "$addr" ] || { echo "zh-try: Bin/zh_collector.exe --help (under Wine) does not name the collection address" >&2; exit 2; }
host=${addr% *} port=${addr#* }
if ! [[ $host =~ ^[0-9.]+$ ]]; then
  printf '127.0.0.1 localhost %s\n' "$host" >"$out/hosts"
  mount --bind "$out/hosts" /etc/hosts
  host=127.0.0.1
fi
if [ -n "$root" ]; then
  bundle=/etc/ssl/certs/ca-certificates.crt
  # Mounted over, never created: a file made here would stay on the machine.
  [ -f "$bundle" ] || { echo "zh-try: --trust-root needs the CA bundle $bundle (package ca-certificates)" >&2; exit 2; }
  cat "$bundle" "$root" >"$out/ca-bundle.crt"
  mount --bind "$out/ca-bundle.crt" "$bundle"
fi

if [ ! -f "$prefix/.zh-try-ready" ]; then
  echo "== making a fresh $WINEARCH Wine prefix (headless: Graphics=null, no crash dialog)"
  wineboot -i >/dev/null 2>&1 || true
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  [ -f "$prefix/drive_c/windows/system32/kernel32.dll" ] || { echo "zh-try: Wine could not make $prefix" >&2; exit 2; }
  touch "$prefix/.zh-try-ready"
fi
wineserver -p 2>/dev/null || true
trap 'rm -f "$out/running"; wineserver -k 2>/dev/null || true' EXIT
user=${USER:-$(id -un)}
appdata=$(ls -d "$prefix"/drive_c/users/*/AppData/Roaming 2>/dev/null | grep -v /Public/ | head -1)
[ -n "$appdata" ] || appdata="$prefix/drive_c/users/$user/AppData/Roaming"
logs=$appdata/Ruzavor/ZaraziPrivate/Global/Logs
before=$(mktemp); ls "$logs"/*.log 2>/dev/null | xargs -r md5sum >"$before" || true

if [ "$service" != down ]; then
  fault=(); [ "$service" = refuse ] && fault=(--fault refuse)
  touch "$out/running"
  wine "$release/Bin/zh_collector.exe" --listen "$host:$port" --quiet --out "$(winpath "$out/events.jsonl")" \
    --port-file "$(winpath "$out/port")" --while-exists "$(winpath "$out/running")" "${fault[@]}" \
    >"$out/collector.out" 2>"$out/collector.err" &
  for _ in $(seq 300); do [ -s "$out/port" ] && break; sleep 0.1; done
  [ -s "$out/port" ] || { cat "$out/collector.err"; echo "zh-try: zh_collector.exe did not start" >&2; exit 2; }
  echo "== collection service: Bin\\zh_collector.exe on $host:$port ($service)"
else
  echo "== collection service: down (connections to $host:$port are refused)"
fi

echo "== running setup.exe /S ${args[*]}"
set +e
ZARAZIHELPER_TRACE=1 timeout "$limit" wine "$out/setup.exe" /S "${args[@]}" >"$out/stdout.log" 2>"$out/wine.log"
rc=$?
set -e
[ $rc = 124 ] && echo "   the installer did not end within $limit s and was stopped"
echo "   exit code $rc"
rm -f "$out/running"; wait 2>/dev/null || true

echo
echo "== what the installer pushed (each call; the last value is the top of the stack)"
grep -a '^ZaraziHelper::' "$out/stdout.log" | tr -d '\r' | sed 's/^/   /' || echo "   (no plug-in call)"

echo
echo "== installer log (new or changed files under %APPDATA%\\Ruzavor\\ZaraziPrivate\\Global\\Logs)"
mkdir -p "$out/logs"
found=0
for f in "$logs"/*.log; do
  [ -f "$f" ] || continue
  grep -qF "$(md5sum "$f")" "$before" && continue
  found=1; cp "$f" "$out/logs/"
  echo "--- $(basename "$f")"; tr -d '\r' <"$f"
done
[ $found = 1 ] || echo "   (none: the script does not call ZaraziHelper::LogInit)"

echo
echo "== events received"
if [ -s "$out/events.jsonl" ]; then
  python3 - "$out/events.jsonl" <<'PY'
import json, sys
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    e = json.loads(line)
    p = e.get("params", {})
    state = "kept" if e.get("taken") else "refused"
    if e.get("duplicate"):
        state += ", sent before"
    print(f"   {e.get('event_code')}  log_id={p.get('log_id', '')}  report_count={p.get('report_count', '')}  ({state})")
    for k in sorted(p):
        print(f"      {k} = {p[k]}")
PY
else
  echo "   (none)"
fi

echo
echo "== queue left in the report database (Bin\\zh_inspect.exe)"
wine "$release/Bin/zh_inspect.exe" 2>&1 | tr -d '\r' | sed 's/^/   /' || true
echo
echo "(everything is in $out: setup.exe, makensis.log, stdout.log, wine.log, logs/, events.jsonl, prefix/)"
exit $rc
