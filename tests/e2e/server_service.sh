#!/usr/bin/env bash
# veskar-server as its system service runs it, in a network namespace: as an unprivileged user
# whose one right is to bind low ports, in a session of its own without a terminal, its input on
# nothing and its environment taken from the unit, serving what its settings file says. It must
# keep serving after its input ends, serve an Ovix client on TCP 77, map no desktop library, and
# leave in order on SIGTERM.
#   server_service.sh <veskar-server> <veskar> <folder of the unit and settings file>
set -u
here=$(cd "$(dirname "$0")" && pwd)
server=${1:?usage: server_service.sh <veskar-server> <veskar> <packaging/server>}
veskar=${2:?usage: server_service.sh <veskar-server> <veskar> <packaging/server>}
packaging=${3:?usage: server_service.sh <veskar-server> <veskar> <packaging/server>}
. "$here/lib.sh"

command -v setpriv >/dev/null 2>&1 || e2e_skip "setpriv is not installed"
id nobody >/dev/null 2>&1 || e2e_skip "there is no user nobody to run the service as"
e2e_setup
e2e_host site 10.79.0.1/24
e2e_host visitor 10.79.0.2/24
# The service's user must reach its program and state.
chmod 755 "$e2e_dir"

# The unit's folders, under a root of the run's own: the state folder belongs to the service's
# user as StateDirectory= makes it, the settings are the package's.
root=$e2e_dir/root
mkdir -p "$root/etc/veskar" "$root/var/lib/veskar" "$root/run/veskar"
cp "$packaging/server.reg" "$root/etc/veskar/server.reg"
chown nobody "$root/var/lib/veskar" "$root/run/veskar"
chmod 700 "$root/var/lib/veskar" "$root/run/veskar"
environment=()
for assignment in $(sed -n 's/^Environment=//p' "$packaging/veskar-server.service"); do
  environment+=("${assignment//=\//=$root/}")
done
[ ${#environment[@]} -ge 5 ] || e2e_fail "the unit sets no environment: ${environment[*]}"

# site: the service. setsid: no controlling terminal; input on nothing, output to a file.
: >"$e2e_dir/site.out"
e2e_hosts+=(site)
ip netns exec "${e2e_prefix}site" unshare --uts sh -c 'hostname site; exec "$@"' sh \
  setsid setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=+net_bind_service \
  --ambient-caps=+net_bind_service --no-new-privs \
  env -i PATH=/usr/bin:/bin "${environment[@]}" "$server" </dev/null >"$e2e_dir/site.out" 2>&1 &
echo $! >"$e2e_dir/site.pid"

e2e_expect site 'Port 00 @ LAN\] . Connection established' 15
e2e_expect site 'Ovix Port @ LAN\] . Connection established' 15
e2e_expect site 'Port 00 @ LAN\] . Delayed messaging server enabled' 5
ip netns exec "${e2e_prefix}site" ss -Hltn 'sport = :77' | grep -q . ||
  e2e_fail "nothing listens on TCP port 77 with the unit's one right"
[ -f "$root/var/lib/veskar/user.reg" ] || e2e_fail "the service kept no settings in its state folder"

# Its input ended at once; it still serves a while later.
sleep 2
pid=$(cat "$e2e_dir/site.pid")
[ -n "$pid" ] || e2e_fail "the service ended when its input did"
desktop=$(grep -E 'libQt|libX11|libGL|libxcb|libicu' "/proc/$pid/maps")
[ -n "$desktop" ] && e2e_fail "the service maps desktop libraries: $(awk '{print $6}' <<<"$desktop" | sort -u | tr '\n' ' ')"

# A visitor on another machine joins the site's Ovix server and the messaging server is there.
e2e_start visitor "$veskar"
e2e_say visitor ":open 0"
e2e_expect visitor 'Port 00 @ LAN\] . Connection established' 15
e2e_say visitor "/ovix 10.79.0.1"
e2e_expect visitor 'Welcome to Ovix server' 15
e2e_expect site '\(ovix\) Ovix server: Incoming connection from 10\.79\.0\.2' 15

# SIGTERM (what systemctl stop sends): it leaves every port and ends with status 0.
kill -TERM "$pid"
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && e2e_fail "the service did not end within 10 s of SIGTERM"
wait "$(cat "$e2e_dir/site.pid")"
status=$?
[ "$status" -eq 0 ] || e2e_fail "the service ended with status $status"
e2e_expect visitor 'nobody leaves chat room' 10
rm -f "$e2e_dir/site.pid"
echo "e2e: the service started without a terminal, kept serving, served an Ovix visitor and left in order"
