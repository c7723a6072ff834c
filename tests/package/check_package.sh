#!/usr/bin/env bash
# The Debian package as a user's machine would get it: made by CPack from this build, installed
# into a throwaway root with dpkg (postinst granting the low-port right, or saying why not), purged
# again without a file left behind, and read by lintian.
#   check_package.sh <build dir> <desktop: 1 when the Qt front end and its desktop files are built>
# Exits 77 (skipped) where the dpkg tools are missing. Everything it makes stays in
# <build dir>/package-check and is removed at the end.
set -uo pipefail
build=$(cd "${1:?usage: check_package.sh <build dir> <desktop 0|1>}" && pwd)
desktop=${2:?usage: check_package.sh <build dir> <desktop 0|1>}

for tool in cpack dpkg dpkg-deb dpkg-shlibdeps file; do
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
  echo "FAIL: cpack could not make the package"
  exit 1
fi
debs=("$work"/out/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  ls -l "$work/out"
  echo "FAIL: cpack made ${#debs[@]} packages, not one"
  exit 1
fi
deb=${debs[0]}
echo "package: $deb"

# What it holds: the programs, their manual pages, the user guide, the Debian documents and, with
# the desktop front end, its menu entry, icons and AppStream file; nothing outside /usr, and not
# the removal script or "Uninstall Veskar" entry of a plain install (dpkg removes the package).
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./||' >"$work/files"
wanted=(usr/bin/veskar usr/bin/tidyout usr/share/veskar/help/index.html usr/share/veskar/help/guide.css
        usr/share/doc/veskar/copyright usr/share/doc/veskar/changelog.gz
        usr/share/man/man1/veskar.1.gz usr/share/man/man1/tidyout.1.gz)
if [ "$desktop" = 1 ]; then
  wanted+=(usr/share/applications/veskar.desktop usr/share/metainfo/veskar.metainfo.xml
           usr/share/icons/hicolor/scalable/apps/veskar.svg
           usr/share/icons/hicolor/48x48/apps/veskar.png)
fi
for path in "${wanted[@]}"; do
  grep -qxF "$path" "$work/files" || fail "the package lacks /$path"
done
if grep -v -e '^usr/' -e '^$' "$work/files" | grep -q .; then
  fail "the package installs outside /usr: $(grep -v -e '^usr/' -e '^$' "$work/files" | tr '\n' ' ')"
fi
for path in usr/local/ veskar-uninstall.desktop uninstall.vsr; do
  grep -qF "$path" "$work/files" && fail "the package holds $(grep -F "$path" "$work/files" | tr '\n' ' ')"
done

dpkg-deb -x "$deb" "$work/contents"
# The user guide as installed: whole, with the pictures of the windows where the desktop is built.
guide_options=(--program "$(dirname "$0")/../../src")
[ "$desktop" = 1 ] && guide_options+=(--pictures)
python3 "$(dirname "$0")/../guide/check_guide.py" "$work/contents/usr/share/veskar/help" "${guide_options[@]}" ||
  fail "the installed user guide is not whole"
for program in veskar tidyout; do
  file -b "$work/contents/usr/bin/$program" | grep -q ', stripped' || fail "/usr/bin/$program is not stripped"
done

# Its control data: setcap comes from libcap2-bin, the Qt libraries from the linked programs.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
grep -qE '(^|, )libcap2-bin([ ,]|$)' <<<"$depends" || fail "Depends lacks libcap2-bin"
if [ "$desktop" = 1 ]; then
  for library in libqt6core6 libqt6widgets6 libqt6svg6; do
    grep -qE "(^|, )$library([ ,]|$)" <<<"$depends" || fail "Depends lacks $library"
  done
fi
dpkg-deb -e "$deb" "$work/control"
for script in postinst postrm; do
  [ -x "$work/control/$script" ] || fail "$script is missing or not executable"
  [ "$(head -n 1 "$work/control/$script" 2>/dev/null)" = "#!/bin/sh" ] || fail "$script does not start with #!/bin/sh"
done
grep -q 'setcap cap_net_bind_service=+ep' "$work/control/postinst" 2>/dev/null ||
  fail "postinst does not grant cap_net_bind_service"

# Installed into a throwaway root: dpkg runs the maintainer scripts outside a chroot with DPKG_ROOT
# set to that root, so they touch nothing of this machine. Without root (or on a file system
# without capabilities) setcap fails; postinst says so and the install still succeeds.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
dpkg_in_root=(dpkg --root="$root" --log=/dev/null --force-not-root --force-script-chrootless)
if ! "${dpkg_in_root[@]}" --force-depends --install "$deb" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  fail "dpkg could not install the package"
else
  capability=$(getcap "$root/usr/bin/veskar" 2>/dev/null)
  if grep -q 'cap_net_bind_service' <<<"$capability"; then
    echo "installed; /usr/bin/veskar has $capability"
  elif grep -q 'veskar: could not grant cap_net_bind_service' "$work/install.log"; then
    echo "installed; setcap failed here and postinst said so"
  else
    cat "$work/install.log"
    fail "postinst neither granted cap_net_bind_service nor said why not"
  fi
  [ -x "$root/usr/bin/veskar" ] || fail "the installed /usr/bin/veskar is not executable"

  # The settings the program writes for every user go with a purge, and so does everything else.
  mkdir -p "$root/etc/veskar"
  for name in machine.reg machine.reg.lock machine.reg.damaged machine.reg.Xy12Ab; do
    echo '[Software]' >"$root/etc/veskar/$name"
  done
  if ! "${dpkg_in_root[@]}" --purge veskar >"$work/purge.log" 2>&1; then
    cat "$work/purge.log"
    fail "dpkg could not purge the package"
  fi
  [ -e "$root/etc/veskar" ] && fail "the purge left /etc/veskar: $(find "$root/etc/veskar" -mindepth 1 | tr '\n' ' ')"
  left=$(cd "$root" && find . -mindepth 1 ! -type d ! -path './var/lib/dpkg/*' | sed 's|^\.||')
  [ -n "$left" ] && fail "the purge left files behind: $(tr '\n' ' ' <<<"$left")"
  left=$(cd "$root" && find ./usr -mindepth 1 2>/dev/null | sed 's|^\.||')
  [ -n "$left" ] && fail "the purge left folders behind: $(tr '\n' ' ' <<<"$left")"
fi

# Lintian's errors fail the check; its warnings are shown.
if command -v lintian >/dev/null 2>&1; then
  lintian "$deb" >"$work/lintian.log" 2>&1
  grep -v '^running with root privileges' "$work/lintian.log"
  grep -q '^E:' "$work/lintian.log" && fail "lintian reports errors"
else
  echo "lintian is not installed: the package was not linted"
fi

[ $failed -eq 0 ] && echo "the package is sound"
exit $failed
