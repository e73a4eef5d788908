#!/usr/bin/env bash
# make install / make uninstall into a throw-away home: the launcher, the icon, the program folder,
# and the user's config.ini kept across a second install and an uninstall; uninstall removes only
# what install put there, and nothing at all from a folder install did not make.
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
mkdir "$fake/webdata" && echo build > "$fake/webdata/Cookies"

bash "$src/scripts/install-user" "$fake" >/dev/null
check "the program is installed" test -x "$home/lorvik"
check "the catalog is installed" test -f "$home/lorvik.dll"
check "the build folder's config.ini is not installed" test ! -e "$home/config.ini"
check "the build folder's tmp.bmp is not installed" test ! -e "$home/tmp.bmp"
check "the build folder's webdata is not installed" test ! -e "$home/webdata"
check "the record lists exactly the files installed" \
  test "$(cat "$home/.lorvik-installed")" = "$(cd "$fake" && ls -p | grep -v / | grep -vxE 'config.ini|tmp.bmp')"
desktop=$XDG_DATA_HOME/applications/lorvik.desktop
check "the launcher is installed" test -f "$desktop"
check "the launcher is valid" desktop-file-validate "$desktop"
check "the launcher starts the installed program" grep -qx "Exec=\"$home/lorvik\"" "$desktop"
check "the icon is installed" test -f "$XDG_DATA_HOME/icons/hicolor/scalable/apps/lorvik.svg"
check "the program folder is the user's alone" test "$(stat -c %a "$home")" = 700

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

# Listing of a folder and every file's bytes, to tell whether anything in it changed.
snapshot() { (cd "$1" && find . -print0 | LC_ALL=C sort -z | xargs -0 -r ls -ld --time-style=+ | awk '{print $1, $5, $7}'
              find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r md5sum); }
left() { (cd "$home" && ls -A | LC_ALL=C sort | tr '\n' ' '); }

# A folder in use: the user saved a capture and kept a note in it, the program wrote its files.
bash "$src/scripts/install-user" "$fake" >/dev/null
printf '[sc]\r\nnum=1\r\n0=mine,3\r\n' > "$home/config.ini"
echo capture > "$home/tmp.bmp"
mkdir "$home/webdata" && echo profile > "$home/webdata/Cookies"
echo picture > "$home/网页 保存.bmp"
echo note > "$home/notes.txt"
# A file an older version installed, which this one no longer ships, goes at uninstall too.
echo old > "$home/old-tool"
echo old-tool >> "$home/.lorvik-installed"
bash "$src/scripts/install-user" "$fake" >/dev/null
check "a file installed before stays on the record" grep -qx old-tool "$home/.lorvik-installed"
check "the record never lists the user's files" \
  test -z "$(grep -xE 'config.ini|tmp.bmp|webdata|notes.txt|网页 保存.bmp' "$home/.lorvik-installed")"
bash "$src/scripts/uninstall-user" >/dev/null
check "uninstall leaves only the user's files" \
  test "$(left)" = ".lorvik-installed config.ini notes.txt tmp.bmp webdata 网页 保存.bmp "
check "uninstall keeps the saved capture" test "$(cat "$home/网页 保存.bmp")" = picture
check "uninstall keeps the browser's data" test "$(cat "$home/webdata/Cookies")" = profile
check "uninstall removes the launcher of a folder in use" test ! -e "$desktop"

PURGE=1 bash "$src/scripts/uninstall-user" >/dev/null
check "PURGE=1 removes config.ini, tmp.bmp and webdata but not the user's own files" \
  test "$(left)" = "notes.txt 网页 保存.bmp "
check "PURGE=1 keeps the user's own files as they were" test "$(cat "$home/notes.txt")" = note

# A LORVIK_HOME that install-user did not make: a mistaken one, a home folder. Nothing in it goes,
# not even the program files someone keeps there, and the real installation's launcher stays.
bash "$src/scripts/install-user" "$fake" >/dev/null
mistaken="$work/my home/Documents"
mkdir -p "$mistaken/sub"
echo mine > "$mistaken/lorvik"
echo mine > "$mistaken/config.ini"
echo mine > "$mistaken/sub/tmp.bmp"
snapshot "$mistaken" > "$work/mistaken.before"
LORVIK_HOME=$mistaken bash "$src/scripts/uninstall-user" > "$work/refused.out" 2>&1
status=$?
check "uninstall refuses a folder without the record" test "$status" -ne 0
check "the refusal says why" grep -q "lorvik-installed" "$work/refused.out"
check "nothing in that folder is deleted" cmp -s "$work/mistaken.before" <(snapshot "$mistaken")
check "the real installation's launcher stays" test -f "$desktop"
check "the real installation stays" test -x "$home/lorvik"

# A record that names something outside the folder removes nothing there.
echo "../outside" >> "$home/.lorvik-installed"
echo "/etc/passwd-like" >> "$home/.lorvik-installed"
echo mine > "$XDG_DATA_HOME/outside"
bash "$src/scripts/uninstall-user" >/dev/null
check "a record reaches nothing outside the folder" test -f "$XDG_DATA_HOME/outside"

# A record replaced by a link: nothing is written through it, and uninstall refuses the folder.
victim="$work/my home/.bashrc"
echo "keep me" > "$victim"
bash "$src/scripts/install-user" "$fake" >/dev/null
echo capture > "$home/tmp.bmp"
rm "$home/.lorvik-installed" && ln -s "$victim" "$home/.lorvik-installed"
bash "$src/scripts/uninstall-user" > "$work/link.out" 2>&1
status=$?
check "uninstall refuses a record that is a link" test "$status" -ne 0
check "the file the link points to is untouched" test "$(cat "$victim")" = "keep me"
check "the program stays beside a linked record" test -x "$home/lorvik"
rm "$home/.lorvik-installed"
(cd "$home" && ls -p | grep -v / | grep -vxE 'config.ini|tmp.bmp') > "$home/.lorvik-installed"
# The record left for the user's data is a new file: a link planted there after the check is gone,
# never written through.
bash "$src/scripts/uninstall-user" >/dev/null
check "uninstall with data kept leaves a plain record" test -f "$home/.lorvik-installed" -a ! -L "$home/.lorvik-installed"
check "the kept record is empty" test ! -s "$home/.lorvik-installed"
check "the victim is still untouched" test "$(cat "$victim")" = "keep me"
PURGE=1 bash "$src/scripts/uninstall-user" >/dev/null

# A folder someone else made is not made private by an install into it.
mkdir -m 0755 "$home"
bash "$src/scripts/install-user" "$fake" >/dev/null
check "an existing folder without the record keeps its mode" test "$(stat -c %a "$home")" = 755
chmod 0755 "$home"
bash "$src/scripts/install-user" "$fake" >/dev/null
check "a folder install made before is made the user's alone" test "$(stat -c %a "$home")" = 700
PURGE=1 bash "$src/scripts/uninstall-user" >/dev/null

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
