#!/usr/bin/env bash
# Runs a command in a network namespace of its own: the collection service's
# fixed port (8081) is then private to that command, so the suites of several
# build folders, or of several checkouts, can run at the same time. Besides
# the loopback the namespace has one Ethernet-like adapter with a fixed,
# locally administered MAC address (one end of a veth pair), because the
# report fields carry the machine's adapter addresses and a host without an
# adapter is not what the tests describe.
# Every Wine process, the wineserver included, must start inside (a wineserver
# started outside keeps its sockets outside): stop the prefix's server first
# (server.sh stop).
# Usage: own_network.sh <command...>
set -euo pipefail
exec unshare --net bash -c '
  set -e
  ip link set lo up
  ip link add zh0 address 02:5a:48:00:00:01 type veth peer name zh1 address 02:5a:48:00:00:02
  ip addr add 10.213.0.1/30 dev zh0
  ip addr add 10.213.0.2/30 dev zh1
  ip link set zh0 up
  ip link set zh1 up
  exec "$@"
' bash "$@"
