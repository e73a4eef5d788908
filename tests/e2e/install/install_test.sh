#!/usr/bin/env bash
# make install / make uninstall into a throw-away home: the launcher, the icon, the program folder,
# and the user's config.ini kept across a second install and an uninstall.
set -uo pipefail
src=${1:?source folder}
stage=${LORVIK_STAGE_DIR:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/my home" XDG_DATA_HOME="$work/my home/.local/share"  # a blank in the path, as many homes have
home=$XDG_DATA_HOME/lorvik
passed=0 failed=0
check() { # description, command...
  local what=$1; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $what"; fi
}

# A stage folder that also holds files of a developer's own run, which must never be installed.
fake=$work/stage
cp -r "$stage" "$fake"
printf '[sc]\r\nnum=1\r\n0=from the build folder,1\r\n' > "$fake/config.ini"
echo build > "$fake/tmp.bmp"

bash "$src/scripts/install-user" "$fake" >/dev/null
check "the program is installed" test -x "$home/lorvik"
check "the catalog is installed" test -f "$home/lorvik.dll"
check "the build folder's config.ini is not installed" test ! -e "$home/config.ini"
check "the build folder's tmp.bmp is not installed" test ! -e "$home/tmp.bmp"
desktop=$XDG_DATA_HOME/applications/lorvik.desktop
check "the launcher is installed" test -f "$desktop"
check "the launcher is valid" desktop-file-validate "$desktop"
check "the launcher starts the installed program" grep -qx "Exec=\"$home/lorvik\"" "$desktop"
check "the icon is installed" test -f "$XDG_DATA_HOME/icons/hicolor/scalable/apps/lorvik.svg"

printf '[sc]\r\nnum=1\r\n0=mine,3\r\n' > "$home/config.ini"
cp "$home/config.ini" "$work/config.before"
bash "$src/scripts/install-user" "$fake" >/dev/null
check "installing again keeps config.ini" cmp -s "$home/config.ini" "$work/config.before"
check "installing again leaves no temporary files" test -z "$(ls "$home" | grep '\.new$')"

bash "$src/scripts/uninstall-user" >/dev/null
check "uninstall removes the launcher" test ! -e "$desktop"
check "uninstall removes the icon" test ! -e "$XDG_DATA_HOME/icons/hicolor/scalable/apps/lorvik.svg"
check "uninstall removes the program" test ! -e "$home/lorvik"
check "uninstall keeps config.ini" cmp -s "$home/config.ini" "$work/config.before"

PURGE=1 bash "$src/scripts/uninstall-user" >/dev/null
check "PURGE=1 removes the folder" test ! -e "$home"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
