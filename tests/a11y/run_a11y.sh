#!/usr/bin/env bash
# The desktop program as a screen reader meets it: alice runs veskar on a virtual display with a
# private session bus and the accessibility bus always on, bob a console instance on the same
# bridge; read_main_window.py reads alice's windows through AT-SPI while bob talks to her.
#   run_a11y.sh <veskar>
set -u
here=$(cd "$(dirname "$0")" && pwd)
veskar=${1:?usage: run_a11y.sh path/to/veskar}
. "$here/../e2e/lib.sh"

python=/usr/bin/python3 # the Debian interpreter, where python3-gi is installed
for tool in xvfb-run dbus-run-session "$python"; do
  command -v "$tool" >/dev/null 2>&1 || e2e_skip "$tool is not installed"
done
"$python" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' 2>/dev/null ||
  e2e_skip "the AT-SPI bindings (python3-gi, gir1.2-atspi-2.0) are not installed"

e2e_setup
e2e_host alice 10.79.0.1/24
e2e_host bob 10.79.0.2/24
e2e_start bob "$veskar"
e2e_say bob ":set NickName bob"
e2e_say bob ":open 5"
e2e_expect bob 'Port 05 @ LAN\] . Connection established'

# alice has used Veskar before: her nick is set and port 5 opens at start (a first console run
# saves both).
home="$e2e_dir/alice.home"
mkdir -p "$home/run"
chmod 700 "$home/run"
in_alice() {
  ip netns exec "${e2e_prefix}alice" unshare --uts sh -c 'hostname alice; exec "$@"' sh \
    env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_RUNTIME_DIR="$home/run" VESKAR_MACHINE_HIVE="$home/machine.reg" "$@"
}
{
  printf ':set NickName alice\n:close\n:open 5\n'
  sleep 2
} | in_alice timeout 20 "$veskar" --console --quit-at-eof >"$e2e_dir/alice-first.out" 2>&1
grep -q 'Port 05 @ LAN\] . Connection established' "$e2e_dir/alice-first.out" ||
  e2e_fail "alice's first run did not open port 5: $(cat "$e2e_dir/alice-first.out")"
dump="$e2e_dir/main-window.txt"
status=0
in_alice QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb timeout 90 dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" \
  "$python" "$here/read_main_window.py" "$veskar" "$e2e_dir/bob.in" "$dump" || status=$?
if [ -f "$dump" ]; then
  echo "---- what a screen reader finds in the main window ----"
  cat "$dump"
fi
[ "$status" -eq 0 ] || e2e_fail "the accessibility check failed (status $status)"
