#!/usr/bin/env bash
# The console never loads a desktop library: veskar links none, --console with a display at hand
# maps none, no display means the console, and a missing desktop module means the console with a
# word why.
#   console_without_desktop.sh <veskar>
set -uo pipefail
veskar=$(readlink -f "${1:?usage: console_without_desktop.sh <veskar>}")
desktop_libraries='libQt|libX11|libxcb|libGL|libOpenGL|libEGL|libicu'

home=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$home"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

linked=$(ldd "$veskar" | grep -E "$desktop_libraries")
[ -z "$linked" ] || fail "veskar links $(awk '{print $1}' <<<"$linked" | tr '\n' ' ')"

# run NAME COMMAND...: starts an instance with its own home and its input held open; its pid goes
# into pid_NAME.
run() {
  local name=$1; shift
  local dir=$home/$name
  mkdir -p "$dir/run" && chmod 700 "$dir/run"
  mkfifo "$dir/in"
  HOME=$dir XDG_RUNTIME_DIR=$dir/run XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data \
    VESKAR_MACHINE_HIVE=$dir/machine.reg "$@" <"$dir/in" >"$dir/out" 2>&1 &
  pids+=($!)
  printf -v "pid_$name" %s $!
  exec {hold}>"$dir/in"
}

# waits until NAME printed the console's greeting; false after 10 s.
greeted() {
  for _ in $(seq 100); do
    grep -q -- "- console\. Type :help" "$home/$1/out" && return 0
    sleep 0.1
  done
  return 1
}

unset WAYLAND_DISPLAY QT_QPA_PLATFORM
run nodisplay env -u DISPLAY "$veskar"
run console env DISPLAY=:99 "$veskar" --console
mkdir -p "$home/alone"
cp "$veskar" "$home/alone/veskar"
run nomodule env DISPLAY=:99 "$home/alone/veskar"

greeted console || fail "veskar --console did not start: $(cat "$home/console/out")"
mapped=$(grep -E "$desktop_libraries" "/proc/$pid_console/maps" | awk '{print $6}' | sort -u)
[ -z "$mapped" ] || fail "veskar --console maps $(tr '\n' ' ' <<<"$mapped")"
greeted nodisplay || fail "veskar without a display did not run the console: $(cat "$home/nodisplay/out")"
greeted nomodule || fail "veskar without its desktop module did not run the console: $(cat "$home/nomodule/out")"
grep -q "^veskar: no desktop front end (veskar-desktop.so is not installed); running in the terminal\.$" \
  "$home/nomodule/out" || fail "veskar without its desktop module did not say why: $(head -n 3 "$home/nomodule/out")"

[ $failed -eq 0 ] && echo "the console runs without any desktop library"
exit $failed
