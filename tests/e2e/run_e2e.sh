#!/usr/bin/env bash
# End-to-end: real veskar processes in network namespaces on one bridge, real UDP broadcast.
set -u
here=$(cd "$(dirname "$0")" && pwd)
veskar=${1:?usage: run_e2e.sh path/to/veskar}
. "$here/lib.sh"

e2e_setup
e2e_host alice 10.77.0.1/24
e2e_host bob 10.77.0.2/24
e2e_host carol 10.77.0.3/24

e2e_start alice "$veskar"
e2e_start bob "$veskar"
e2e_start carol "$veskar"

# Each detects its address on the bridge and sees the others arrive on port 5.
for host in alice bob carol; do e2e_say $host ":open 5"; done
e2e_expect alice 'Port 05 @ LAN\] . root \(bob\) joins chat room'
e2e_expect alice 'Port 05 @ LAN\] . root \(carol\) joins chat room'
e2e_expect carol 'Port 05 @ LAN\] . root \(alice\) joins chat room'
e2e_say bob ":users"
e2e_expect bob '^0A\.4D\.00\.03#00 root \(carol\)'
e2e_expect bob '^0A\.4D\.00\.01#00 root \(alice\)'

# Chat lines cross; a room one creates, the others join.
e2e_say alice "hello from alice"
e2e_expect bob 'Port 05 @ LAN\]   <root \(alice\)> hello from alice'
e2e_expect carol 'Port 05 @ LAN\]   <root \(alice\)> hello from alice'
e2e_say carol "/create games"
e2e_expect carol '\[Games \(Port 05 @ LAN\)\] . Connection established'
e2e_say alice "/join games"
e2e_say bob "/join GAMES"
e2e_expect carol '\[Games \(Port 05 @ LAN\)\] . root \(alice\) joins chat room'
e2e_expect carol '\[Games \(Port 05 @ LAN\)\] . root \(bob\) joins chat room'

# Leaving is seen by the others; the program ends at the end of its input.
e2e_say carol ":quit"
e2e_expect alice 'root \(carol\) leaves chat room'
e2e_expect bob 'root \(carol\) leaves chat room'

echo "e2e: passed"
