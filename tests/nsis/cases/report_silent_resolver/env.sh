# Shared by wrap.sh and check.sh: a name server on the namespace's loopback
# that takes every query and never answers, and the resolver settings that
# point at it.
ZH_SILENT_DNS=127.0.0.2
ZH_SILENT_DNS_PID="$ZH_BUILD/nsis/silent-dns.pid"
silent_dns_start() {
  silent_dns_stop
  # Bounded: it ends itself after two minutes.
  setsid nsenter --net="$ZH_REPORT_NS" timeout 120 python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind((sys.argv[1], 53))
t = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
t.bind((sys.argv[1], 53))
t.listen(16)
open(sys.argv[2], "w").close()
time.sleep(120)
' "$ZH_SILENT_DNS" "$ZH_WORK/dns.ready" >"$ZH_WORK/dns.log" 2>&1 </dev/null &
  echo $! >"$ZH_SILENT_DNS_PID"
  for _ in $(seq 100); do [ -f "$ZH_WORK/dns.ready" ] && return 0; sleep 0.05; done
  echo "silent name server did not start"; cat "$ZH_WORK/dns.log"; return 1
}
silent_dns_stop() { stop_pid_file "$ZH_SILENT_DNS_PID"; }
# A resolver that waits 5 s for each of 3 tries before it gives up.
printf 'nameserver %s\noptions timeout:5 attempts:3\n' "$ZH_SILENT_DNS" >"$ZH_WORK/resolv.conf"
printf '127.0.0.1 localhost\n' >"$ZH_WORK/hosts.silent"
printf '127.0.0.1 localhost\n127.0.0.1 collect.zh-test.example\n' >"$ZH_WORK/hosts.named"
