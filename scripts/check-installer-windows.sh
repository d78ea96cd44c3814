#!/usr/bin/env bash
# The Windows installer checked under Wine: built from a Windows build, run
# silently into a fresh folder, the installed launcher started on the demo
# installation's settings and databases (its child must report), then the
# silent uninstall, which must leave the administrator's settings files and
# nothing else. Run by scripts/build-windows.sh; needs its build and display.
# Usage: scripts/check-installer-windows.sh [BUILD-FOLDER]   (default: build-windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-"$root/build-windows"}" && pwd)
export WINEPREFIX=${WINEPREFIX:-"$build/wine-prefix"} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

fail() {
  echo "installer check: FAILED: $*" >&2
  exit 1
}
# Waits up to 60 s for the command to succeed.
wait_for() {
  local deadline=$((SECONDS + 60))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

cmake --build "$build" --target installer
installer=$(ls "$build"/bin/vyr-*-win64.exe)
check="$build/installer-check"
folder="$check/Vyr"
rm -rf "$check"
mkdir -p "$check"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vyr"

# Waits for the uninstaller of the folder, which runs a copy of itself and
# returns at once, to finish its work.
uninstall() {
  wine "$1/Uninstall.exe" /S
  wait_for test ! -e "$1/Uninstall.exe" || fail "the uninstaller did not finish"
  wait_for test ! -e "$menu" || fail "the Start-menu folder stays"
}

echo "installer check: install and uninstall with nothing changed leave nothing"
wine "$installer" /S "/D=$(winepath -w "$check/Untouched")"
wait_for test -f "$check/Untouched/Uninstall.exe" || fail "no uninstaller in $check/Untouched"
uninstall "$check/Untouched"
wait_for test ! -e "$check/Untouched" || fail "left: $(find "$check/Untouched" | tr '\n' ' ')"

echo "installer check: silent install into $folder"
wine "$installer" /S "/D=$(winepath -w "$folder")"
wait_for test -f "$folder/Uninstall.exe" || fail "no uninstaller in $folder"
for file in Tavra7.exe Vyr6.exe Vyr67.exe Tavra6.exe Tavra67.exe Vyr7.exe vyrdb.exe \
  Vyr6.prog.ini Vyr6.db.ini Vyr7.prog.ini Vyr7.db.ini; do
  [ -f "$folder/$file" ] || fail "$file not installed"
done
[ -d "$folder/Db" ] || fail "no Db folder"
for shortcut in Tavra7 Vyr7 Vyr6 Tavra6 Uninstall; do
  [ -f "$menu/$shortcut.lnk" ] || fail "no Start-menu shortcut $shortcut"
done
wine "$folder/vyrdb.exe" --help >/dev/null || fail "the installed vyrdb does not run"

echo "installer check: the installed launcher on the demo installation"
demo="$build/demo-installation"
cp "$demo"/program/*.ini "$folder/"
cp -r "$demo/program/Db/." "$folder/Db/"
rm -f "$demo"/home/*/*.received.txt
wine "$folder/Vyr6.exe" || fail "the installed launcher ended abnormally"
report_written() { compgen -G "$demo/home/Vyr6/*.received.txt" >/dev/null; }
wait_for report_written || fail "the child of the installed launcher reported nothing"
echo "installer check: the child reported: $(ls "$demo"/home/Vyr6/*.received.txt)"

echo "installer check: silent uninstall"
uninstall "$folder"
programs_left=$(find "$folder" -name '*.exe' | tr '\n' ' ')
[ -z "$programs_left" ] || fail "programs left after uninstall: $programs_left"
for file in Vyr6.prog.ini Vyr6.db.ini Vyr7.prog.ini Vyr7.db.ini Db; do
  [ -e "$folder/$file" ] || fail "the uninstall took the administrator's $file"
done
echo "installer check: passed"
