#!/usr/bin/env bash
# Checks the Debian packages Veskar needs to build, test and run, and installs the missing ones.
# As root it runs apt-get itself, through sudo where that works without a password; otherwise it
# prints the exact command to run and stops.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev qt6-svg-dev
  desktop-file-utils appstream
  xvfb xauth fonts-dejavu-core dbus
  at-spi2-core python3-gi gir1.2-atspi-2.0
  libsodium-dev libcanberra-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-dev
  iproute2 libcap2-bin nftables
  python3 clang-format ccache
  dpkg-dev lintian file systemd
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
cmd=(apt-get install -y --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
  runner=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  runner=(sudo)
else
  echo "Veskar needs these Debian packages. Run as root:" >&2
  echo "  apt-get update && ${cmd[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
# A fresh machine has no package lists yet; refresh once when the install cannot find a package.
if ! "${runner[@]}" "${cmd[@]}"; then
  "${runner[@]}" apt-get update
  "${runner[@]}" "${cmd[@]}"
fi
