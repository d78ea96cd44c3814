#!/usr/bin/env bash
# The Windows installer checked under one Wine: the installer of a Windows
# build (BUILD/win32 makes it, holding both widths) run silently, first into
# the default program folder, then into a fresh folder; the programs it
# installs must be those of the Wine's width (64-bit on 64-bit Windows,
# 32-bit on 32-bit Windows), the installed launcher started on the demo
# installation's settings and databases (its child must report), then the
# silent uninstall, which must leave the administrator's settings files and
# nothing else. Run by scripts/build-windows.sh, once per width; needs its
# builds, their Wine prefixes, and a display.
# Usage: scripts/check-installer-windows.sh BUILD-FOLDER win64|win32
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?the build folder of build-windows.sh}" && pwd)
width=${2:?win64 or win32}
export WINEPREFIX="$build/$width/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case "$width" in
  win64) machine="PE32+ executable" ;;
  win32) machine="PE32 executable" ;;
  *) echo "check-installer-windows.sh: no width $width" >&2; exit 2 ;;
esac

say() { echo "installer check, $width: $*"; }
fail() {
  echo "installer check, $width: FAILED: $*" >&2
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

installer=$(ls "$build"/win32/bin/vyr-*-windows.exe)
check="$build/$width/installer-check"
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

# Every program of the folder but the uninstaller (a 32-bit program, as the
# installer) is one of this width's.
programs_of_width() {
  local program
  for program in "$1"/*.exe; do
    [ "$(basename "$program")" != Uninstall.exe ] || continue
    file -b "$program" | grep -q "^$machine" || fail "$(basename "$program"): $(file -b "$program")"
  done
}

# The program folder of this width's Windows ("Program Files" in both: a
# 32-bit installer on 64-bit Windows would default to "Program Files (x86)").
default_folder="$WINEPREFIX/drive_c/Program Files/Vyr"
say "install into the default folder, and uninstall with nothing changed, leave nothing"
rm -rf "$default_folder"
wine "$installer" /S
wait_for test -f "$default_folder/Uninstall.exe" || fail "no uninstaller in $default_folder"
programs_of_width "$default_folder"
uninstall "$default_folder"
wait_for test ! -e "$default_folder" || fail "left: $(find "$default_folder" | tr '\n' ' ')"

say "silent install into $folder"
wine "$installer" /S "/D=$(winepath -w "$folder")"
wait_for test -f "$folder/Uninstall.exe" || fail "no uninstaller in $folder"
for file in Tavra7.exe Vyr6.exe Vyr67.exe Tavra6.exe Tavra67.exe Vyr7.exe vyrdb.exe \
  Vyr6.prog.ini Vyr6.db.ini Vyr7.prog.ini Vyr7.db.ini; do
  [ -f "$folder/$file" ] || fail "$file not installed"
done
programs_of_width "$folder"
[ -d "$folder/Db" ] || fail "no Db folder"
for shortcut in Tavra7 Vyr7 Vyr6 Tavra6 Uninstall; do
  [ -f "$menu/$shortcut.lnk" ] || fail "no Start-menu shortcut $shortcut"
done
wine "$folder/vyrdb.exe" --help | grep -q "^Usage: " || fail "the installed vyrdb does not run"

say "the installed launcher on the demo installation"
demo="$build/$width/demo-installation"
cp "$demo"/program/*.ini "$folder/"
cp -r "$demo/program/Db/." "$folder/Db/"
rm -f "$demo"/home/*/*.received.txt
wine "$folder/Vyr6.exe" || fail "the installed launcher ended abnormally"
report_written() { compgen -G "$demo/home/Vyr6/*.received.txt" >/dev/null; }
wait_for report_written || fail "the child of the installed launcher reported nothing"
say "the child reported: $(ls "$demo"/home/Vyr6/*.received.txt)"

say "silent uninstall"
uninstall "$folder"
programs_left=$(find "$folder" -name '*.exe' | tr '\n' ' ')
[ -z "$programs_left" ] || fail "programs left after uninstall: $programs_left"
for file in Vyr6.prog.ini Vyr6.db.ini Vyr7.prog.ini Vyr7.db.ini Db; do
  [ -e "$folder/$file" ] || fail "the uninstall took the administrator's $file"
done
say "passed"
