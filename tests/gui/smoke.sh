#!/usr/bin/env bash
# Starts the real program on a virtual display with its own session bus and home, waits for its
# first frame and lets it run its closing sequence: the window opens, draws and quits cleanly.
#   smoke.sh <veskar>
set -euo pipefail
veskar=$1
for tool in xvfb-run dbus-run-session; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME=$home XDG_RUNTIME_DIR=$home/run XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data
export VESKAR_MACHINE_HIVE=$home/machine.hive VESKAR_QUIT_AFTER_FIRST_FRAME=1
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

out=$home/out.txt
status=0
timeout 60 dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" "$veskar" >"$out" 2>&1 || status=$?
cat "$out"
if [ "$status" -ne 0 ]; then
  echo "veskar ended with status $status"
  exit 1
fi
if ! grep -q "^first frame after [0-9]* ms" "$out"; then
  echo "veskar drew no frame"
  exit 1
fi
echo "the main window opened, drew and closed"
