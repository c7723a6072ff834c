#!/usr/bin/env bash
# The menu entry and the AppStream description as the desktop's own validators read them.
#   validate_desktop_files.sh <veskar.desktop> <veskar.metainfo.xml>
set -uo pipefail
desktop=$1
metainfo=$2
failed=0

# desktop-file-validate exits 0 on warnings; a warning here is a fault of ours all the same.
out=$(desktop-file-validate "$desktop" 2>&1)
status=$?
[ -n "$out" ] && echo "$out"
if [ $status -ne 0 ] || grep -qE '(error|warning):' <<<"$out"; then
  echo "FAIL: desktop-file-validate $desktop"
  failed=1
fi

# The plain id "veskar" is kept on purpose (the menu entry, the icon and the autostart entry all
# carry that name), so the id-form warning alone is let through; any other warning fails.
if ! appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info "$metainfo"; then
  echo "FAIL: appstreamcli validate $metainfo"
  failed=1
fi
exit $failed
