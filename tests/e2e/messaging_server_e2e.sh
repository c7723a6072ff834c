#!/usr/bin/env bash
# End-to-end, a messaging server that stops hard: the delayed messages it keeps are on disk as soon
# as it keeps them, so they outlive a kill -9, and a closed terminal (SIGHUP) ends it in order.
# Real veskar processes in network namespaces.
set -u
here=$(cd "$(dirname "$0")" && pwd)
veskar=${1:?usage: messaging_server_e2e.sh path/to/veskar}
. "$here/lib.sh"

e2e_setup
e2e_host srv 10.79.0.1/24
e2e_host bob 10.79.0.2/24
e2e_host carol 10.79.0.3/24

hive_header='REGEDIT4\n\n[Software\\Brannock Software\\Veskar]\n'
for who in bob carol; do
  mkdir -p "$e2e_dir/$who.home/.config/veskar"
  printf "$hive_header\"NickName\"=\"$who\"\n" >"$e2e_dir/$who.home/.config/veskar/user.reg"
done
mkdir -p "$e2e_dir/srv.home"
printf "$hive_header\"DelayedMsgServer\"=hex:01,00,00,00\n" >"$e2e_dir/srv.home/machine.reg"
store="$e2e_dir/srv.home/.local/share/veskar/VskDelMsg.005"

# start_server: the server (again) on its machine, port 5 open and serving.
start_server() {
  e2e_start srv "$veskar"
  e2e_say srv ":open 5"
  e2e_expect srv 'Port 05 @ LAN\] \* Delayed messaging server enabled' 15
}

# stopped SECONDS: waits for the server's process to end.
stopped() {
  local pid waited=0
  pid=$(cat "$e2e_dir/srv.pid")
  while kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
    [ $waited -ge $(($1 * 10)) ] && return 1
  done
  return 0
}

# leave_for_carol TEXT: bob writes to carol, who is not there; the server keeps it.
leave_for_carol() {
  local before
  before=$(e2e_count bob 'stores your message for later delivery')
  e2e_say bob ":compose carol"
  e2e_say bob ":subject for carol"
  e2e_say bob ":text $1"
  e2e_say bob ":send"
  for try in $(seq 1 100); do
    [ "$(e2e_count bob 'stores your message for later delivery')" -gt "$before" ] && return
    sleep 0.1
  done
  e2e_fail "the server did not keep \"$1\""
}

# on_disk TEXT: waits a moment for the store file to hold TEXT. The server's answer to bob's request
# comes before the message itself, so bob's "stores your message" line may run ahead of it.
on_disk() {
  for try in $(seq 1 50); do
    grep -aq "$1" "$store" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

start_server
e2e_start bob "$veskar"
e2e_say bob ":open 5"
e2e_expect bob 'Port 05 @ LAN\] . Connection established'
sleep 1

# kill -9 right after the server kept a message: it is on disk already, with the port still open.
leave_for_carol "kept through a kill"
on_disk "kept through a kill" || e2e_fail "the kept message was not on disk while the server ran"
kill -9 "$(cat "$e2e_dir/srv.pid")"
stopped 5 || e2e_fail "kill -9 did not end the server"
grep -aq "kept through a kill" "$store" || e2e_fail "the kept message did not survive kill -9"

# The terminal closes (SIGHUP) while the server keeps a second message: it leaves its ports in
# order, with both messages in its store file.
start_server
sleep 1
leave_for_carol "kept through a hang-up"
on_disk "kept through a hang-up" || e2e_fail "the second message was not on disk while the server ran"
kill -HUP "$(cat "$e2e_dir/srv.pid")"
stopped 15 || e2e_fail "SIGHUP did not end the server"
grep -q 'Contacting messaging server\.\.\.' "$e2e_dir/srv.out" ||
  e2e_fail "SIGHUP did not leave the port in order"
for text in "kept through a kill" "kept through a hang-up"; do
  grep -aq "$text" "$store" || e2e_fail "\"$text\" is not in the store file after SIGHUP"
done

# Back again, the server hands both to carol as she arrives, once each, and keeps nothing more.
start_server
e2e_start carol "$veskar"
e2e_say carol ":open 5"
e2e_expect carol '^\(message\) 2 from bob on Port 05 @ LAN: for carol' 20
e2e_say carol ":read 1"
e2e_say carol ":read 2"
e2e_expect carol '^  kept through a kill$'
e2e_expect carol '^  kept through a hang-up$'
[ "$(e2e_count carol '^\(message\) [0-9]+ from bob')" -eq 2 ] || e2e_fail "carol got a message twice"
for try in $(seq 1 50); do
  [ -e "$store" ] || break
  sleep 0.1
done
[ -e "$store" ] && e2e_fail "the store file stayed after every message was delivered"

echo "e2e: passed"
