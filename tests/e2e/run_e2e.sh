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

# alice shares a folder for guests (the root of what others may browse and fetch).
alice_guests="$e2e_dir/alice.guests"
mkdir -p "$alice_guests/share/docs" "$e2e_dir/alice.home/.config/veskar"
printf 'hello' >"$alice_guests/share/report.txt"
printf 'the plan' >"$alice_guests/share/docs/plan.txt"
printf 'REGEDIT4\n\n[Software\\Brannock Software\\Veskar]\n"BaseDirectory"="%s"\n' "$alice_guests" \
  >"$e2e_dir/alice.home/.config/veskar/user.reg"

# alice's machine serves Ovix (a new configuration does not).
printf 'REGEDIT4\n\n[Software\\Brannock Software\\Veskar]\n"AcceptOvix"=dword:00000001\n' \
  >"$e2e_dir/alice.home/machine.reg"

e2e_start alice "$veskar"
e2e_start bob "$veskar"
e2e_start carol "$veskar"

# A first start opens LAN port 0: the three meet there before anyone opens a port.
for host in alice bob carol; do
  e2e_expect $host 'Port 00 @ LAN\] . Connection established' 15
done
# Nothing is typed but a look at the users (:users only lists them).
for host in alice bob carol; do
  for try in $(seq 1 20); do
    e2e_say $host ":users"
    sleep 0.5
    [ "$(e2e_count $host '^0A\.4D\.00\.0[123]#00 root \((alice|bob|carol)\)')" -ge 3 ] && break
  done
  e2e_expect $host '^0A\.4D\.00\.01#00 root \(alice\)'
  e2e_expect $host '^0A\.4D\.00\.02#00 root \(bob\)'
  e2e_expect $host '^0A\.4D\.00\.03#00 root \(carol\)'
done

# Each detects its address on the bridge and sees the others arrive on port 5.
for host in alice bob carol; do e2e_say $host ":open 5"; done
# Display names depend on the order of arrival (a shared nick shows the computer name), so the
# user lists are checked rather than the join lines.
for host in alice bob carol; do
  e2e_expect $host 'Port 05 @ LAN\] . Connection established'
done
for host in alice bob carol; do
  for try in 1 2 3 4 5 6 7 8 9 10; do
    e2e_say $host ":users"
    sleep 0.5
    [ "$(e2e_count $host '^0A\.4D\.00\.0[123]#00 root \((alice|bob|carol)\)')" -ge 3 ] && break
  done
  e2e_expect $host '^0A\.4D\.00\.01#00 root \(alice\)'
  e2e_expect $host '^0A\.4D\.00\.02#00 root \(bob\)'
  e2e_expect $host '^0A\.4D\.00\.03#00 root \(carol\)'
done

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

# bob browses alice's shared folder: alice is asked once, the rows show with their sizes, bob
# moves through them and fetches a file by its number (alice is asked for the file as well). All
# three users are called root, so bob names alice with her computer.
e2e_say bob "/dir root (alice) /share"
e2e_answer alice 'User root from bob requires permission to browse your folder /share' allow
e2e_expect bob '^\(folder\) Remote folder - root \(alice\): SHARE$'
e2e_expect bob '^\(folder\) +[0-9]+  report\.txt  5 bytes$'
e2e_expect bob '^\(folder\) +[0-9]+  docs\\  <folder>$'
e2e_say bob ":cd $(e2e_row bob 'docs')"
e2e_expect bob '^\(folder\) Remote folder - root \(alice\): SHARE\\DOCS$'
e2e_expect bob '^\(folder\) +[0-9]+  plan\.txt  8 bytes$'
e2e_say bob ":cd .."
e2e_expect bob '^\(folder\) 2 file\(s\)$'
sleep 1
e2e_say bob ":fetch $(e2e_row bob 'report\.txt')"
e2e_answer alice 'requires permission to receive your file report\.txt' allow
for try in $(seq 1 100); do
  [ "$(cat "$e2e_dir/bob.home/Veskar files/report.txt" 2>/dev/null)" = "hello" ] && break
  sleep 0.1
done
[ "$(cat "$e2e_dir/bob.home/Veskar files/report.txt" 2>/dev/null)" = "hello" ] ||
  e2e_fail "bob did not fetch report.txt from alice's shared folder"
[ "$(e2e_count alice 'requires permission to browse your folder')" -eq 1 ] ||
  e2e_fail "alice was asked again for a move inside bob's open remote folder"

# Ovix: alice's machine serves Ovix; bob joins alice's server over TCP 77 and the two meet on the
# Ovix port, where bob's line reaches alice's own Ovix port.
e2e_expect alice 'Ovix Port @ LAN\] . Connection established' 15
e2e_say bob "/ovix 10.77.0.1"
e2e_expect bob 'Welcome to Ovix server' 15
e2e_expect bob 'Ovix Port @ [^]]*\] . Connection established' 15
e2e_say bob "over the relay"
e2e_expect alice 'Ovix Port @ LAN\]   <root \(bob\)> over the relay' 15

# Leaving is seen by the others; the program ends at the end of its input.
e2e_say carol ":quit"
e2e_expect alice 'root \(carol\) leaves chat room'
e2e_expect bob 'root \(carol\) leaves chat room'

echo "e2e: passed"
