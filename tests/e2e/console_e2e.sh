#!/usr/bin/env bash
# End-to-end, the console as a person and a server script use it: settings changed from the
# console, a query answered after a look at the asker, the Ovix server telling who comes and goes,
# what a restart keeps, and the end of input on a terminal and on a pipe.
set -u
here=$(cd "$(dirname "$0")" && pwd)
veskar=${1:?usage: console_e2e.sh path/to/veskar}
. "$here/lib.sh"
command -v python3 >/dev/null 2>&1 || e2e_skip "python3 is not installed"

e2e_setup
e2e_host alice 10.78.0.1/24
e2e_host bob 10.78.0.2/24
e2e_host carol 10.78.0.3/24
e2e_host erin 10.78.0.4/24
e2e_host dave 10.78.0.5/24

# alice's machine serves Ovix (a new configuration does not), and says so at start.
mkdir -p "$e2e_dir/alice.home"
printf 'REGEDIT4\n\n[Software\\Brannock Software\\Veskar]\n"AcceptOvix"=dword:00000001\n' \
  >"$e2e_dir/alice.home/machine.reg"
e2e_start alice "$veskar"
e2e_start bob "$veskar"
e2e_expect alice '^This machine serves Ovix: other networks may connect to it on TCP port 77 \(server on, proxy off'

# A new configuration shares the public folder only, and says so.
e2e_expect alice "^Guests' root folder: $e2e_dir/alice.home/Public "
[ -d "$e2e_dir/alice.home/Public" ] || e2e_fail "the public folder was not made"

# Settings from the console: listed with passwords hidden, changed with the setup sheet's checks,
# saved in the hives.
e2e_say alice ":settings"
e2e_expect alice '^DelayedMsgServer = off$'
e2e_expect alice '^ChatPrivacy = 2 \(Query me\)$'
e2e_say alice ":set DelayedMsgServer on"
e2e_expect alice '^Saved: DelayedMsgServer = on$'
e2e_expect alice '^\[Veskar alert\] Some changes will not be applied until next startup'
grep -q '"DelayedMsgServer"=hex:01,00,00,00' "$e2e_dir/alice.home/machine.reg" ||
  e2e_fail "DelayedMsgServer was not written to the machine hive"
e2e_say alice ":set ChatPrivacy 7"
e2e_expect alice '^Not changed: ChatPrivacy takes 0 \(allow all users\)'
e2e_say alice ":set NickName much-too-long-nick"
e2e_expect alice '^Not changed: NickName takes at most 15 characters\.$'
e2e_say alice ":set FileDirPassword hush-hush"
e2e_expect alice '^Saved: FileDirPassword = set$'
e2e_say alice ":set NickName alice"
e2e_expect alice '^Saved: NickName = alice$'
e2e_say bob ":set NickName bob"
e2e_expect bob '^Saved: NickName = bob$'
[ "$(e2e_count alice 'hush-hush')" -eq 0 ] || e2e_fail "a password was shown"
grep -rq 'hush-hush' "$e2e_dir/alice.home/.config" && e2e_fail "a password reached the hive in the clear"

# A query answered "info" shows the asker and stays open until allowed.
e2e_say alice ":open 5"
e2e_say bob ":open 5"
e2e_expect alice 'Port 05 @ LAN\] . Connection established'
e2e_expect bob 'Port 05 @ LAN\] . Connection established'
for try in 1 2 3 4 5 6 7 8 9 10; do
  e2e_say bob ":users"
  sleep 0.5
  [ "$(e2e_count bob ' alice$')" -ge 1 ] && break
done
e2e_say bob "/chat alice"
e2e_expect alice '^\?[0-9]+ .*bob.*\[#[0-9]+ allow \| deny \| info\]'
question=$(grep -oE '^\?[0-9]+ .*bob' "$e2e_dir/alice.out" | tail -n 1 | sed -E 's/^\?([0-9]+) .*/\1/')
e2e_say alice "#$question info"
e2e_expect alice '^\[Veskar userinfo\]'
e2e_expect alice "^Question #$question still waits for an answer\.$"
e2e_say alice ":questions"
e2e_expect alice "^\?$question .*bob"
e2e_say alice "#$question allow"
e2e_expect bob '^\[Chat with alice \(Port 05 @ LAN\)\] . Connection established'

# The Ovix server shows who connects and who leaves.
e2e_say bob "/ovix 10.78.0.1"
e2e_expect alice '^\(ovix\) Ovix server: Incoming connection from 10\.78\.0\.2$' 15
e2e_say bob ":quit"
e2e_expect alice '^\(ovix\) Ovix server: Closing connection from 10\.78\.0\.2$' 15

# A restart keeps the nick and the ports, and typing goes to the first LAN port at once.
e2e_start carol "$veskar"
e2e_expect carol 'Port 00 @ LAN\] . Connection established'
e2e_say carol ":close"
e2e_say carol ":open 7"
e2e_say carol ":open 9"
e2e_expect carol 'Port 07 @ LAN\] . Connection established'
e2e_expect carol 'Port 09 @ LAN\] . Connection established'
e2e_say carol "/nick carol"
e2e_expect carol 'is known as carol'
e2e_say carol ":quit"
for try in $(seq 1 100); do kill -0 "$(cat "$e2e_dir/carol.pid")" 2>/dev/null || break; sleep 0.1; done
mkdir -p "$e2e_dir/erin.home"
cp -r "$e2e_dir/carol.home/.config" "$e2e_dir/carol.home/.local" "$e2e_dir/erin.home/" 2>/dev/null
cp "$e2e_dir/carol.home/machine.reg" "$e2e_dir/erin.home/" 2>/dev/null
e2e_start erin "$veskar"
e2e_expect erin 'Port 07 @ LAN\] . Connection established'
e2e_expect erin 'Port 09 @ LAN\] . Connection established'
e2e_say erin "hello again"
e2e_expect erin '^\[Port 07 @ LAN\] > <carol> hello again$'

# Ctrl-D at a terminal ends the program; a server whose input is a pipe or nothing keeps serving.
home="$e2e_dir/dave.home"
mkdir -p "$home"
# Runs a command in dave's namespace with dave's home, in place of the calling (sub)shell.
exec_dave() {
  exec ip netns exec "${e2e_prefix}dave" env HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run" VESKAR_MACHINE_HIVE="$home/machine.reg" \
    "$@"
}
(exec_dave python3 - "$veskar") <<'EOF' || e2e_fail "Ctrl-D at a terminal did not end the program"
import os, pty, select, sys, time
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], [sys.argv[1], "--console"])
out = b""
def read_for(seconds, until=None):
    global out
    end = time.time() + seconds
    while time.time() < end:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                out += os.read(fd, 4096)
            except OSError:  # the terminal's other side closed: the program is ending
                time.sleep(0.1)
                return
        if until and until in out:
            return
read_for(10, b"Type :help")
os.write(fd, b"\x04")
deadline = time.time() + 15
while time.time() < deadline:
    done, status = os.waitpid(pid, os.WNOHANG)
    if done:
        sys.exit(0)
    read_for(0.1)
os.kill(pid, 9)
print(out.decode(errors="replace"))
sys.exit(1)
EOF
for input in null closed; do
  if [ $input = null ]; then
    (exec_dave "$veskar" --console </dev/null >"$e2e_dir/dave.out" 2>&1) &
  else
    (exec_dave "$veskar" --console <&- >"$e2e_dir/dave.out" 2>&1) &
  fi
  dave=$!
  e2e_hosts+=(dave) # so that a failure below still ends it
  echo $dave >"$e2e_dir/dave.pid"
  sleep 3
  kill -0 $dave 2>/dev/null || e2e_fail "a server with $input input stopped at its end"
  grep -q "Welcome to Veskar\|Guests' root folder" "$e2e_dir/dave.out" || e2e_fail "a server with $input input printed nothing"
  kill $dave
  wait $dave 2>/dev/null
done

echo "e2e: passed"
