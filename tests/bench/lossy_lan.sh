#!/usr/bin/env bash
# File transfers and a chat flood between two real veskar instances in network namespaces on a
# bridge, with datagrams dropped at the receiving hosts by nftables. Run by hand as root; it takes a
# few minutes, so neither ctest nor CI runs it. Reported, never asserted.
#
#   tests/bench/lossy_lan.sh [BUILD_DIR]          (default: build)
#
# VESKAR_LOSSY_MIB (default 20) sets the file size, VESKAR_LOSSY_PERCENTS (default "0 1 5") the
# drop rates, VESKAR_FLOOD_LINES (default 200000) the flood.
#
# For each drop rate: the raw UDP ping-pong of a FileGet-sized datagram out and a FileSend-sized
# one back between the same two namespaces, on a port the drops leave alone (the stop-and-wait
# limit: 384 bytes per mean round trip), then bob fetches the file from alice and the time from
# typing the command to "File transfer completed" gives the rate, also as a share of the lossless
# rate of the same run (x_clean). The flood: the datagrams per second a bare receive loop takes
# next to the room lines the console instance prints per second, and whether a burst that fits the
# buffer arrives whole.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
veskar=$build/src/veskar
probe=$build/tests/veskar_netprobe
mib=${VESKAR_LOSSY_MIB:-20}
percents=${VESKAR_LOSSY_PERCENTS:-0 1 5}
flood_lines=${VESKAR_FLOOD_LINES:-200000}
burst_lines=1000
transfer_seconds_max=600
ping_trips=20000
pong_port=7000
sink_port=7001
veskar_port=955 # LAN port 5

[ -x "$veskar" ] || { echo "no $veskar: build first"; exit 2; }
[ -x "$probe" ] || { echo "no $probe: build the veskar_netprobe target"; exit 2; }
command -v nft >/dev/null 2>&1 || { echo "nft is missing: scripts/install-deps.sh installs nftables"; exit 2; }
. "$here/../e2e/lib.sh"

now() { date +%s.%N; }
in_ns() { local ns="${e2e_prefix}$1"; shift; ip netns exec "$ns" "$@"; }
value() { awk -v k="$1" '$1 == k { print $2 }'; }

# drop_percent N: drops N % of the datagrams arriving for the veskar port in both namespaces.
drop_percent() {
  for host in alice bob; do
    in_ns $host nft delete table inet vsklossy 2>/dev/null || true
    [ "$1" = 0 ] && continue
    in_ns $host nft add table inet vsklossy
    in_ns $host nft add chain inet vsklossy input '{ type filter hook input priority 0; policy accept; }'
    in_ns $host nft add rule inet vsklossy input udp dport $veskar_port numgen random mod 100 '<' "$1" drop
  done
}

# wait_for NAME PATTERN SECONDS: like e2e_expect, polling every 10 ms; fails the run on time-out.
wait_for() {
  local deadline
  deadline=$(echo "$(now) + $3" | bc)
  while ! grep -qE -- "$2" "$e2e_dir/$1.out"; do
    [ "$(echo "$(now) > $deadline" | bc)" = 1 ] && e2e_fail "$1 never printed /$2/ within $3 s"
    sleep 0.01
  done
}

e2e_setup
e2e_host alice 10.78.0.1/24
e2e_host bob 10.78.0.2/24

# Each has a nick of its own; alice shares a guest folder and lets anybody fetch from it.
for host in alice bob; do
  mkdir -p "$e2e_dir/$host.home/.config/veskar"
  printf 'REGEDIT4\n\n[Software\\Brannock Software\\Veskar]\n"NickName"="%s"\n' $host \
    >"$e2e_dir/$host.home/.config/veskar/user.reg"
done
alice_home="$e2e_dir/alice.home"
mkdir -p "$alice_home/guests"
printf '"BaseDirectory"="%s"\n"FileSendPrivacy"=hex:00\n' "$alice_home/guests" >>"$alice_home/.config/veskar/user.reg"
head -c $((mib * 1048576)) /dev/urandom >"$alice_home/guests/source.bin"

e2e_start alice "$veskar"
e2e_start bob "$veskar"
for host in alice bob; do e2e_say $host ":open 5"; done
for host in alice bob; do e2e_expect $host 'Port 05 @ LAN\] . Connection established' 15; done
e2e_expect alice 'bob joins chat room' 15
e2e_expect bob 'alice joins chat room' 15

echo "lossy LAN: $mib MiB per transfer, datagrams to UDP $veskar_port dropped at both receiving hosts"
printf '%-6s %12s %12s %12s %14s %10s %9s %9s\n' drop rtt_mean_us rtt_med_us limit_MB/s transfer_MB/s seconds x_limit \
  x_clean
clean_rate=""
for percent in $percents; do
  drop_percent 0
  in_ns alice "$probe" pong $pong_port 120 >/dev/null &
  pong_pid=$!
  sleep 0.2
  ping_out=$(in_ns bob "$probe" ping 10.78.0.1 $pong_port $ping_trips)
  kill $pong_pid 2>/dev/null; wait $pong_pid 2>/dev/null
  rtt=$(echo "$ping_out" | value mean_us)
  median=$(echo "$ping_out" | value median_us)
  limit=$(echo "$ping_out" | value limit_bytes_per_s)

  name="lossy$percent.bin"
  ln -f "$alice_home/guests/source.bin" "$alice_home/guests/$name"
  drop_percent "$percent"
  start=$(now)
  e2e_say bob "/get alice $name"
  wait_for bob "File transfer completed: $name" $transfer_seconds_max
  seconds=$(echo "$(now) - $start" | bc -l)
  drop_percent 0
  cmp -s "$alice_home/guests/source.bin" "$e2e_dir/bob.home/Veskar files/$name" || e2e_fail "$name arrived altered"
  rate=$(echo "$mib * 1048576 / $seconds" | bc -l)
  # x_clean: this rate beside the lossless transfer of the same run.
  [ "$percent" = 0 ] && clean_rate=$rate
  x_clean=-
  [ -n "$clean_rate" ] && x_clean=$(printf '%.2f' "$(echo "$rate / $clean_rate" | bc -l)")
  printf '%-6s %12.1f %12.1f %12.2f %14.2f %10.2f %9.2f %9s\n' "$percent%" "$rtt" "$median" "$(echo "$limit / 1000000" | bc -l)" \
    "$(echo "$rate / 1000000" | bc -l)" "$seconds" "$(echo "$rate / $limit" | bc -l)" "$x_clean"
  rm -f "$e2e_dir/bob.home/Veskar files/$name" "$alice_home/guests/$name"
done

# The chat flood, sent to bob's address as fast as one sender can: first to a bare receive loop
# (same kind of socket, 1 MiB buffer, batched reads) on another port, then to bob's instance.
echo
echo "chat flood: $flood_lines room lines of alice's user, sent to bob's machine"
in_ns bob "$probe" sink $sink_port "$flood_lines" 120 >"$e2e_dir/sink.out" &
sink_pid=$!
sleep 0.3
in_ns alice "$probe" flood 10.78.0.2 $sink_port "$flood_lines" sinkline >"$e2e_dir/flood1.out"
wait $sink_pid
sink_got=$(value received <"$e2e_dir/sink.out")
sink_rate=$(value datagrams_per_s <"$e2e_dir/sink.out")
sent_rate=$(value datagrams_per_s <"$e2e_dir/flood1.out")

# count_lines TAG: room lines with the tag bob printed; waits until none came for a second.
count_lines() {
  local count last=-1 changed
  changed=$(now)
  while :; do
    count=$(grep -c -- "> $1 " "$e2e_dir/bob.out" || true)
    if [ "$count" != "$last" ]; then
      last=$count
      changed=$(now)
    elif [ "$(echo "$(now) - $changed > 1" | bc)" = 1 ]; then
      break
    fi
    sleep 0.01
  done
  echo "$count $changed"
}
start=$(now)
in_ns alice "$probe" flood 10.78.0.2 $veskar_port "$flood_lines" floodline >"$e2e_dir/flood2.out"
read -r shown last_line_at < <(count_lines floodline)
span=$(echo "$last_line_at - $start" | bc -l)

printf '%-28s %10s %8s %14s\n' "" received kept datagrams/s
printf '%-28s %10s %7.1f%% %14s\n' "sender" "$flood_lines" 100 "$sent_rate"
printf '%-28s %10s %7.1f%% %14s\n' "bare receive loop" "$sink_got" "$(echo "100 * $sink_got / $flood_lines" | bc -l)" \
  "$sink_rate"
printf '%-28s %10s %7.1f%% %14.0f\n' "veskar --console (printed)" "$shown" \
  "$(echo "100 * $shown / $flood_lines" | bc -l)" "$(echo "$shown / $span" | bc -l)"

in_ns alice "$probe" flood 10.78.0.2 $veskar_port $burst_lines burstline >/dev/null
read -r burst_shown _ < <(count_lines burstline)
echo "a burst of $burst_lines lines: $burst_shown printed"
echo "lossy LAN: done"
