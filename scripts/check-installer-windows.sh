#!/usr/bin/env bash
# The Windows installer checked under one Wine: the installer of a Windows
# build (BUILD/win32 makes it, holding both widths) run silently, first into
# the default program folder, then into a fresh folder; the programs it
# installs must be those of the Wine's width (64-bit on 64-bit Windows,
# 32-bit on 32-bit Windows), the installed launcher started on the demo
# installation's settings and databases (its child must report), then the
# silent uninstall, which must leave the administrator's settings files and
# nothing else. The installed programs must be stripped and carry their
# version information and manifest, the launcher's role names be hard links
# to it (the volume here allows them), the whole folder hold at most 25 MB,
# and the Apps & Features entry name the publisher, version, icon and size.
# Run by scripts/build-windows.sh, once per width; needs its builds, their
# Wine prefixes, and a display.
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
version=${installer##*/vyr-}
version=${version%-windows.exe}
max_installed_bytes=$((25 * 1000 * 1000))
# The Apps & Features entry, read in the system's own registry view (/reg:64:
# `wine reg` is a 32-bit program once the 32-bit Wine is installed).
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vyr'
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
# No earlier install, whose folder the installer would take (a check that
# failed leaves one).
rm -rf "$default_folder"
wine reg delete "$uninstall_key" /f /reg:64 >/dev/null 2>&1 || true
wine "$installer" /S
wait_for test -f "$default_folder/Uninstall.exe" || fail "no uninstaller in $default_folder"
programs_of_width "$default_folder"
uninstall "$default_folder"
wait_for test ! -e "$default_folder" || fail "left: $(find "$default_folder" | tr '\n' ' ')"

say "silent install into $folder, then again over it as an update does"
wine "$installer" /S "/D=$(winepath -w "$folder")"
wait_for test -f "$folder/Uninstall.exe" || fail "no uninstaller in $folder"
rm "$folder/Uninstall.exe"
wine "$installer" /S "/D=$(winepath -w "$folder")"
wait_for test -f "$folder/Uninstall.exe" || fail "the second install wrote no uninstaller"
for file in Tavra7.exe Vyr6.exe Vyr67.exe Tavra6.exe Tavra67.exe Vyr7.exe vyrdb.exe \
  Vyr6.prog.ini Vyr6.db.ini Vyr7.prog.ini Vyr7.db.ini; do
  [ -f "$folder/$file" ] || fail "$file not installed"
done
programs_of_width "$folder"
for role in Vyr67 Tavra6 Tavra67 Vyr7; do
  [ "$folder/$role.exe" -ef "$folder/Vyr6.exe" ] || fail "$role.exe is not a hard link to Vyr6.exe"
done
# The resources and sections of each installed program, read on this side.
resources() { x86_64-w64-mingw32-windres -J coff -O rc -i "$1" 2>/dev/null | grep -E 'VALUE|RT_'; }
for program in Tavra7 Vyr6 vyrdb; do
  found=$(resources "$folder/$program.exe")
  for expected in "\"FileVersion\", \"$version\"" "\"ProductVersion\", \"$version\"" \
    '"CompanyName", "Vyr"' '"ProductName", "Vyr"' RT_MANIFEST; do
    grep -qF "$expected" <<<"$found" || fail "$program.exe has no $expected among its resources"
  done
  if [ "$program" != vyrdb ]; then
    grep -q RT_GROUP_ICON <<<"$found" || fail "$program.exe has no icon"
  fi
  sections=$(x86_64-w64-mingw32-objdump -h "$folder/$program.exe")
  ! grep -q '\.debug_' <<<"$sections" || fail "$program.exe is not stripped"
  grep -q '\.gnu_debuglink' <<<"$sections" || fail "$program.exe names no file of its debug information"
done
installed_bytes=$(du -sb "$folder" | cut -f1)
say "installed size: $installed_bytes bytes (at most $max_installed_bytes)"
[ "$installed_bytes" -le "$max_installed_bytes" ] || fail "the installation takes $installed_bytes bytes"
entry=$(wine reg query "$uninstall_key" /reg:64 | tr -d '\r')
for value in "Publisher REG_SZ Vyr" "DisplayVersion REG_SZ $version" \
  "DisplayIcon REG_SZ \"$(winepath -w "$folder")\\Tavra7.exe\",0" "EstimatedSize REG_DWORD 0x"; do
  grep -qF "$value" <<<"$(tr -s ' ' <<<"$entry")" || fail "the Apps & Features entry lacks $value: $entry"
done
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
