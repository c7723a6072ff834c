#!/usr/bin/env bash
# The desktop front end beside a bare Qt Widgets window, on one virtual display:
#   - resident memory (RSS and PSS) idle with the main window shown, after a few seconds, for a
#     user who has run Veskar before (the main window alone), and beside it at a first start (the
#     setup sheet and the guide's first page open too);
#   - time from the process's start to its first frame (median of several starts);
#   - beside them, the console idle (veskar --console, and veskar-server when given), its input
#     held open.
#   gui_bench.sh <veskar> <bare window program> [starts] [veskar-server]
# Runs inside xvfb-run (./build.sh gui-bench starts it); numbers are reported, never judged.
set -euo pipefail
veskar=$1
bare=$2
starts=${3:-7}
server=${4:-}

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME=$home XDG_RUNTIME_DIR=$home/run XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data
export VESKAR_MACHINE_HIVE=$home/machine.hive
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

field() { awk -v name="$1:" '$1 == name { print $2 }' "/proc/$2/smaps_rollup"; }

# idle NAME COMMAND...: starts it, lets it settle, prints RSS and PSS in KiB
idle() {
  local name=$1; shift
  "$@" >"$home/$name.out" 2>&1 &
  local pid=$!
  sleep 4
  local rss pss
  rss=$(field Rss $pid)
  pss=$(field Pss $pid)
  kill -TERM $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  echo "$rss $pss"
}

# idleConsole NAME COMMAND...: like idle, for a console whose input stays open and empty
idleConsole() {
  local name=$1; shift
  mkfifo "$home/$name.in"
  "$@" <"$home/$name.in" >"$home/$name.out" 2>&1 &
  local pid=$!
  exec {hold}>"$home/$name.in"
  sleep 4
  local rss pss
  rss=$(field Rss $pid)
  pss=$(field Pss $pid)
  kill -TERM $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  exec {hold}>&-
  echo "$rss $pss"
}

# firstFrame COMMAND...: the median time to the first frame over $starts starts, in ms
firstFrame() {
  local times=()
  for _ in $(seq "$starts"); do
    local ms
    ms=$(VESKAR_QUIT_AFTER_FIRST_FRAME=1 timeout 30 "$@" 2>/dev/null | sed -n 's/^first frame after \([0-9]*\) ms/\1/p')
    times+=("${ms:-0}")
    rm -rf "$home/config" "$home/data" "$home/machine.hive"
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

read -r bareRss barePss < <(idle bare "$bare")
read -r textRss textPss < <(idle text "$bare" --text)
read -r firstRss firstPss < <(idle first "$veskar")
# From now on a returning user: a console run has saved her nick.
{
  printf ':set NickName bench\n'
  sleep 1
} | timeout 20 "$veskar" --console --quit-at-eof >"$home/returning.out" 2>&1
read -r veskarRss veskarPss < <(idle veskar "$veskar")
read -r consoleRss consolePss < <(idleConsole console "$veskar" --console)
serverRss=- serverPss=-
if [ -n "$server" ]; then
  read -r serverRss serverPss < <(idleConsole server "$server")
fi
bareStart=$(firstFrame "$bare")
textStart=$(firstFrame "$bare" --text)
veskarStart=$(firstFrame "$veskar")

printf '%-28s %10s %10s %14s\n' "" "RSS KiB" "PSS KiB" "first frame ms"
printf '%-28s %10s %10s %14s\n' "bare Qt Widgets window" "$bareRss" "$barePss" "$bareStart"
printf '%-28s %10s %10s %14s\n' "bare window with text" "$textRss" "$textPss" "$textStart"
printf '%-28s %10s %10s %14s\n' "veskar, main window shown" "$veskarRss" "$veskarPss" "$veskarStart"
printf '%-28s %10s %10s\n' "veskar, first start" "$firstRss" "$firstPss"
printf '%-28s %10s %10s\n' "veskar --console, idle" "$consoleRss" "$consolePss"
printf '%-28s %10s %10s\n' "veskar-server, idle" "$serverRss" "$serverPss"
ratio() {
  awk -v a="$2" -v b="$3" -v c="$4" -v d="$5" -v e="$6" -v f="$7" -v name="$1" \
    'BEGIN { printf "%-28s %10.2f %10.2f %14.2f\n", name, a / b, c / d, (f > 0 ? e / f : 0) }'
}
ratio "veskar / bare" "$veskarRss" "$bareRss" "$veskarPss" "$barePss" "$veskarStart" "$bareStart"
ratio "veskar / bare with text" "$veskarRss" "$textRss" "$veskarPss" "$textPss" "$veskarStart" "$textStart"
