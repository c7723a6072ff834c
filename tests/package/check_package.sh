#!/usr/bin/env bash
# The two Debian packages as a user's machine would get them: made by CPack from this build,
# installed into a throwaway root with dpkg (postinst granting the low-port right, or saying why
# not; the server's system user and its enabled service), purged again without a file left behind,
# and read by lintian; the server's unit is checked by systemd-analyze.
#   check_package.sh <build dir> <desktop: 1 when the Qt front end and its desktop files are built>
# Exits 77 (skipped) where the dpkg tools are missing. Everything it makes stays in
# <build dir>/package-check and is removed at the end.
set -uo pipefail
build=$(cd "${1:?usage: check_package.sh <build dir> <desktop 0|1>}" && pwd)
desktop=${2:?usage: check_package.sh <build dir> <desktop 0|1>}

for tool in cpack dpkg dpkg-deb dpkg-shlibdeps file ldd systemd-sysusers; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

work=$build/package-check
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack could not make the packages"
  exit 1
fi
desktop_deb=$(ls "$work"/out/veskar_*.deb 2>/dev/null)
server_deb=$(ls "$work"/out/veskar-server_*.deb 2>/dev/null)
if [ "$(ls "$work"/out/*.deb | wc -l)" -ne 2 ] || [ ! -f "$desktop_deb" ] || [ ! -f "$server_deb" ]; then
  ls -l "$work/out"
  echo "FAIL: cpack did not make veskar and veskar-server"
  exit 1
fi
echo "packages: $desktop_deb $server_deb"

# ---------------------------------------------------------------- what each holds

dpkg-deb --fsys-tarfile "$desktop_deb" | tar -t | sed 's|^\./||' | grep -v '/$' | grep -v '^$' >"$work/desktop.files"
dpkg-deb --fsys-tarfile "$server_deb" | tar -t | sed 's|^\./||' | grep -v '/$' | grep -v '^$' >"$work/server.files"
dpkg-deb -x "$desktop_deb" "$work/desktop"
dpkg-deb -x "$server_deb" "$work/server"

# has LIST PATTERN: the package's file list has a line matching the extended regular expression.
has() { grep -qxE -- "$2" "$work/$1.files"; }

# The desktop: the programs, the desktop module, their manual pages, the help book, the Debian
# documents and, with the desktop front end, its menu entry, icons and AppStream file; nothing
# outside /usr, no system service, and not the removal script or "Uninstall Veskar" entry of a
# plain install (dpkg removes the package).
wanted=(usr/bin/veskar usr/bin/tidyout usr/share/veskar/help/index.html usr/share/veskar/help/guide.css
        usr/share/doc/veskar/copyright usr/share/doc/veskar/changelog.gz
        usr/share/man/man1/veskar.1.gz usr/share/man/man1/tidyout.1.gz)
if [ "$desktop" = 1 ]; then
  wanted+=('usr/lib/([^/]+/)?veskar/veskar-desktop\.so' usr/share/applications/veskar.desktop
           usr/share/metainfo/veskar.metainfo.xml usr/share/icons/hicolor/scalable/apps/veskar.svg
           usr/share/icons/hicolor/48x48/apps/veskar.png)
fi
for path in "${wanted[@]}"; do
  has desktop "$path" || fail "veskar lacks /$path"
done
outside=$(grep -v '^usr/' "$work/desktop.files")
[ -n "$outside" ] && fail "veskar installs outside /usr: $(tr '\n' ' ' <<<"$outside")"
for path in usr/local/ veskar-uninstall.desktop uninstall.vsr systemd sysusers.d veskar-server; do
  grep -qF "$path" "$work/desktop.files" && fail "veskar holds $(grep -F "$path" "$work/desktop.files" | tr '\n' ' ')"
done

# The server: its program, its unit, system user and settings, its own documents; nothing of the
# desktop.
for path in usr/bin/veskar-server '(usr/)?lib/systemd/system/veskar-server\.service' \
  usr/lib/sysusers.d/veskar-server.conf etc/veskar/server.reg usr/share/man/man1/veskar-server.1.gz \
  usr/share/doc/veskar-server/copyright usr/share/doc/veskar-server/changelog.gz; do
  has server "$path" || fail "veskar-server lacks /$path"
done
outside=$(grep -vE '^(usr/|etc/veskar/|lib/systemd/system/)' "$work/server.files")
[ -n "$outside" ] && fail "veskar-server installs outside its places: $(tr '\n' ' ' <<<"$outside")"

# Both may be installed together: no file is in both.
both=$(comm -12 <(sort "$work/desktop.files") <(sort "$work/server.files"))
[ -n "$both" ] && fail "both packages hold $(tr '\n' ' ' <<<"$both")"

for program in desktop/usr/bin/veskar desktop/usr/bin/tidyout server/usr/bin/veskar-server; do
  file -b "$work/$program" | grep -q ', stripped' || fail "/${program#*/} is not stripped"
done
# The console, in either package, loads no desktop library: not Qt, X, GL or ICU.
for program in desktop/usr/bin/veskar server/usr/bin/veskar-server; do
  desktop_libraries=$(ldd "$work/$program" | grep -E 'libQt|libX|libGL|libOpenGL|libEGL|libxcb|libicu')
  [ -n "$desktop_libraries" ] && fail "/${program#*/} links $(awk '{print $1}' <<<"$desktop_libraries" | tr '\n' ' ')"
done

# The user guide as installed: whole, with the pictures of the windows where the desktop is built.
guide_options=(--program "$(dirname "$0")/../../src")
[ "$desktop" = 1 ] && guide_options+=(--pictures)
python3 "$(dirname "$0")/../guide/check_guide.py" "$work/desktop/usr/share/veskar/help" "${guide_options[@]}" ||
  fail "the installed user guide is not whole"

# ---------------------------------------------------------------- control data

# setcap comes from libcap2-bin, the Qt libraries from the linked module; the server needs neither
# Qt nor X, and its user comes from systemd-sysusers.
depends=$(dpkg-deb -f "$desktop_deb" Depends)
server_depends=$(dpkg-deb -f "$server_deb" Depends)
echo "veskar Depends: $depends"
echo "veskar-server Depends: $server_depends"
grep -qE '(^|, )libcap2-bin([ ,]|$)' <<<"$depends" || fail "veskar's Depends lacks libcap2-bin"
if [ "$desktop" = 1 ]; then
  for library in libqt6core6 libqt6widgets6 libqt6svg6; do
    grep -qE "(^|, )$library([ ,]|$)" <<<"$depends" || fail "veskar's Depends lacks $library"
  done
fi
# The sound library is loaded by its name at the first sound, out of dpkg-shlibdeps' sight.
if grep -qa 'libcanberra\.so\.0' "$build/src/veskar"; then
  grep -qE '(^|, )libcanberra0([ ,]|$)' <<<"$depends" || fail "veskar's Depends lacks libcanberra0 (its sounds)"
fi
# So is the crypto library, opened when the first secret is met; both programs keep secrets.
if crypto=$(grep -aoE 'libsodium\.so\.[0-9]+' "$build/src/veskar-server" | head -n 1) && [ -n "$crypto" ]; then
  crypto_package=$(dpkg-query -S "*/$crypto" 2>/dev/null | sed -n '1s/[:,].*//p')
  for pair in "veskar:$depends" "veskar-server:$server_depends"; do
    grep -qE "(^|, )${crypto_package:-libsodium}[^ ,]*([ ,]|$)" <<<"${pair#*:}" ||
      fail "${pair%%:*}'s Depends lacks ${crypto_package:-the crypto library} ($crypto)"
  done
fi
grep -qiE 'qt|libx|libgl|libxcb|icu' <<<"$server_depends" && fail "veskar-server depends on a desktop library"
# The desktop recommends fonts for the scripts peers may write in; the server draws nothing.
recommends=$(dpkg-deb -f "$desktop_deb" Recommends)
echo "veskar Recommends: $recommends"
for font in fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji; do
  grep -qE "(^|, )$font([ ,]|$)" <<<"$recommends" || fail "veskar does not recommend $font"
done
[ -z "$(dpkg-deb -f "$server_deb" Recommends)" ] || fail "veskar-server recommends something"
grep -qE '(^|, )systemd-sysusers([ ,]|$)' <<<"$server_depends" || fail "veskar-server's Depends lacks systemd-sysusers"

dpkg-deb -e "$desktop_deb" "$work/desktop.control"
dpkg-deb -e "$server_deb" "$work/server.control"
for script in desktop.control/postinst desktop.control/postrm server.control/postinst server.control/prerm \
  server.control/postrm; do
  [ -x "$work/$script" ] || fail "$script is missing or not executable"
  [ "$(head -n 1 "$work/$script" 2>/dev/null)" = "#!/bin/sh" ] || fail "$script does not start with #!/bin/sh"
done
grep -q 'setcap cap_net_bind_service=+ep' "$work/desktop.control/postinst" 2>/dev/null ||
  fail "veskar's postinst does not grant cap_net_bind_service"
grep -qE 'systemctl|deb-systemd' "$work/desktop.control/postinst" && fail "veskar's postinst touches a service"
[ "$(cat "$work/server.control/conffiles" 2>/dev/null)" = /etc/veskar/server.reg ] ||
  fail "veskar-server's conffiles is not /etc/veskar/server.reg"

# ---------------------------------------------------------------- the service's unit

unit=$(find "$work/server" -name veskar-server.service | head -n 1)
# unit_has SETTING: the unit holds that line.
unit_has() { grep -qxF -- "$1" "$unit" || fail "the unit lacks $1"; }
if [ -f "$unit" ]; then
  for line in ExecStart=/usr/bin/veskar-server User=veskar StandardInput=null StandardOutput=journal \
    Environment=VESKAR_MACHINE_HIVE=/etc/veskar/server.reg StateDirectory=veskar \
    AmbientCapabilities=CAP_NET_BIND_SERVICE CapabilityBoundingSet=CAP_NET_BIND_SERVICE NoNewPrivileges=yes \
    ProtectSystem=strict PrivateTmp=yes ProtectHome=yes ReadWritePaths=/var/lib/veskar \
    WantedBy=multi-user.target; do
    unit_has "$line"
  done
  grep -q '^ReadWritePaths=' <(grep -v '^ReadWritePaths=/var/lib/veskar$' "$unit") &&
    fail "the unit may write elsewhere than /var/lib/veskar"
  grep -qx 'u veskar - "Veskar server" /var/lib/veskar' "$work/server/usr/lib/sysusers.d/veskar-server.conf" ||
    fail "the sysusers entry does not make the system user veskar at /var/lib/veskar"
  if command -v systemd-analyze >/dev/null 2>&1; then
    # The program is checked where the package put it; everything else as the unit stands.
    mkdir -p "$work/unit"
    sed "s|^ExecStart=/usr/bin/|ExecStart=$work/server/usr/bin/|" "$unit" >"$work/unit/veskar-server.service"
    if ! systemd-analyze verify --man=no "$work/unit/veskar-server.service" >"$work/verify.log" 2>&1; then
      cat "$work/verify.log"
      fail "systemd-analyze verify finds fault with the unit"
    elif [ -s "$work/verify.log" ]; then
      cat "$work/verify.log"
      fail "systemd-analyze verify has remarks on the unit"
    else
      echo "systemd-analyze verify: the unit is clean"
    fi
    systemd-analyze security --offline=true "$work/unit/veskar-server.service" 2>/dev/null |
      grep 'Overall exposure level' || true
  else
    echo "systemd-analyze is not installed: the unit was not verified"
  fi
fi

# ---------------------------------------------------------------- installed, then purged

# Installed into a throwaway root: dpkg runs the maintainer scripts outside a chroot with DPKG_ROOT
# set to that root, so they touch nothing of this machine. Without root (or on a file system
# without capabilities) setcap fails; postinst says so and the install still succeeds.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/etc"
: >"$root/var/lib/dpkg/status"
dpkg_in_root=(dpkg --root="$root" --log=/dev/null --force-not-root --force-script-chrootless --force-depends)
wants=$root/etc/systemd/system/multi-user.target.wants/veskar-server.service

if ! "${dpkg_in_root[@]}" --install "$desktop_deb" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  fail "dpkg could not install veskar"
else
  capability=$(getcap "$root/usr/bin/veskar" 2>/dev/null)
  if grep -q 'cap_net_bind_service' <<<"$capability"; then
    echo "veskar installed; /usr/bin/veskar has $capability"
  elif grep -q 'veskar: could not grant cap_net_bind_service' "$work/install.log"; then
    echo "veskar installed; setcap failed here and postinst said so"
  else
    cat "$work/install.log"
    fail "postinst neither granted cap_net_bind_service nor said why not"
  fi
  [ -x "$root/usr/bin/veskar" ] || fail "the installed /usr/bin/veskar is not executable"
  # The desktop alone brings no service and no system user.
  [ -e "$wants" ] && fail "installing veskar enabled a service"
  grep -q '^veskar:' "$root/etc/passwd" 2>/dev/null && fail "installing veskar made a system user"
fi

if ! "${dpkg_in_root[@]}" --install "$server_deb" >"$work/install-server.log" 2>&1; then
  cat "$work/install-server.log"
  fail "dpkg could not install veskar-server"
else
  account=$(grep '^veskar:' "$root/etc/passwd" 2>/dev/null)
  IFS=: read -r _ _ uid _ _ home shell <<<"$account"
  if [ -z "$account" ]; then
    fail "installing veskar-server made no system user veskar"
  elif [ "$uid" -ge 1000 ] || [ "$home" != /var/lib/veskar ] || [ "$shell" = /bin/sh ] || [ "$shell" = /bin/bash ]; then
    fail "the user veskar is no system user of /var/lib/veskar: $account"
  else
    echo "veskar-server installed; system user: $account"
  fi
  [ -L "$wants" ] && [ "$(readlink "$wants")" = "$(find "$root" -name veskar-server.service -path '*/systemd/system/*' \
    ! -path '*/etc/*' | head -n 1 | sed "s|^$root||")" ] || fail "the service was not enabled"
  [ -x "$root/usr/bin/veskar-server" ] || fail "the installed /usr/bin/veskar-server is not executable"
fi

# Purging the desktop takes the machine hive the program writes for every user, and leaves the
# server's settings; purging the server takes those, its state and its service's links.
mkdir -p "$root/etc/veskar" "$root/var/lib/veskar/Veskar files"
for name in machine.reg machine.reg.lock machine.reg.damaged machine.reg.Xy12Ab; do
  echo '[Software]' >"$root/etc/veskar/$name"
done
echo '[Software]' >"$root/var/lib/veskar/user.reg"
echo 'data' >"$root/var/lib/veskar/Veskar files/kept.bin"
if ! "${dpkg_in_root[@]}" --purge veskar >"$work/purge.log" 2>&1; then
  cat "$work/purge.log"
  fail "dpkg could not purge veskar"
fi
left=$(cd "$root/etc/veskar" 2>/dev/null && ls)
[ "$left" = server.reg ] || fail "purging veskar left /etc/veskar with: $(tr '\n' ' ' <<<"$left")"
[ -e "$root/usr/bin/veskar-server" ] || fail "purging veskar took veskar-server's program"
if ! "${dpkg_in_root[@]}" --purge veskar-server >"$work/purge-server.log" 2>&1; then
  cat "$work/purge-server.log"
  fail "dpkg could not purge veskar-server"
fi
[ -e "$root/etc/veskar" ] && fail "the purges left /etc/veskar: $(find "$root/etc/veskar" -mindepth 1 | tr '\n' ' ')"
[ -e "$root/var/lib/veskar" ] && fail "the purge left the server's state in /var/lib/veskar"
[ -e "$wants" ] || [ -L "$wants" ] && fail "the purge left the service enabled"
# The system user stays, as Debian keeps them: its account files (and their lock) are no leftover.
left=$(cd "$root" && find . -mindepth 1 ! -type d ! -path './var/lib/dpkg/*' \
  ! -regex './etc/\(passwd\|group\|shadow\|gshadow\)-?' ! -path ./etc/.pwd.lock | sed 's|^\.||')
[ -n "$left" ] && fail "the purges left files behind: $(tr '\n' ' ' <<<"$left")"
left=$(cd "$root" && find ./usr ./lib -mindepth 1 2>/dev/null | sed 's|^\.||')
[ -n "$left" ] && fail "the purges left folders behind: $(tr '\n' ' ' <<<"$left")"

# ---------------------------------------------------------------- lint

# Lintian's errors fail the check; its warnings are shown.
if command -v lintian >/dev/null 2>&1; then
  lintian "$desktop_deb" "$server_deb" >"$work/lintian.log" 2>&1
  grep -v '^running with root privileges' "$work/lintian.log"
  grep -q '^E:' "$work/lintian.log" && fail "lintian reports errors"
else
  echo "lintian is not installed: the packages were not linted"
fi

[ $failed -eq 0 ] && echo "the packages are sound"
exit $failed
