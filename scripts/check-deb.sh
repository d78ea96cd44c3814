#!/usr/bin/env bash
# Checks the Debian package that scripts/package-deb.sh made, on this machine:
#  1. lintian --pedantic -I reports no error and no warning (the hardening
#     tags among them); every menu entry passes desktop-file-validate;
#     the man page formats without warnings and has its sections;
#  2. dpkg -i installs it; vyrdb, its version, man page and bash completion
#     are found; the installed launcher runs the demo installation and vyrdb
#     log shows that start; every menu entry, started as its
#     Exec line says, starts its program from the installed program folder
#     once a database is installed and listed;
#  3. dpkg -r leaves nothing but the settings files (the one changed here
#     keeps its change), and dpkg -P leaves nothing at all.
# Needs root, and a machine where the package is not installed yet. Usage:
# check-deb.sh [PACKAGE.deb]; the default is the one in the build folder
# (VYR_BUILD_DIR, else build/), whose demo programs the check also uses.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VYR_BUILD_DIR:-"$root/build"}
deb=${1:-$(ls "$build"/package/vyr_*.deb 2>/dev/null | head -n 1)}

fail() {
  echo "check-deb: $*" >&2
  exit 1
}

[ -f "$deb" ] || fail "no package to check; make it with ./scripts/package-deb.sh"
[ -x "$build/bin/vyr-make-demo" ] || fail "no build in $build to take the demo programs from"
[ "$(id -u)" -eq 0 ] || fail "installing the package needs root"
if dpkg-query -W -f='${Status}' vyr 2>/dev/null | grep -qv "not-installed"; then
  fail "the package vyr is installed (or its settings are) already; remove it with dpkg -P vyr first"
fi

work=$(mktemp -d)
installed_here=no
cleanup() {
  if [ "$installed_here" = yes ]; then
    rm -rf /var/lib/vyr/Db/RU_VYR
    dpkg -P vyr >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "== Validators: $deb"
status=0
report=$(lintian --pedantic -I --fail-on error,warning "$deb" 2>&1) || status=$?
grep -v "running with root privileges" <<<"$report" || true
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings (above)"
echo "lintian --pedantic -I: no errors, no warnings"
dpkg-deb -x "$deb" "$work/contents"
entries=("$work"/contents/usr/share/applications/*.desktop)
for entry in "${entries[@]}"; do
  desktop-file-validate "$entry" || fail "$(basename "$entry") is not a valid menu entry"
done
echo "desktop-file-validate: ${#entries[@]} menu entries valid"
page="$work/contents/usr/share/man/man1/vyrdb.1.gz"
[ -f "$page" ] || fail "the package holds no vyrdb man page"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the man page formats with warnings: $warnings"
for section in "EXIT STATUS" "JSON OUTPUT" FILES "SEE ALSO"; do
  zcat "$page" | grep -qE "^\.SH \"?$section\"?\$" || fail "the man page has no $section section"
done
echo "man page: formats without warnings, with EXIT STATUS, JSON OUTPUT, FILES and SEE ALSO"

echo "== Install"
installed_here=yes
dpkg -i "$deb" >/dev/null
[ "$(command -v vyrdb)" = /usr/bin/vyrdb ] || fail "vyrdb is not on the PATH"
vyrdb --help >/dev/null
man -w vyrdb >/dev/null || fail "man vyrdb finds no page"
completion=/usr/share/bash-completion/completions/vyrdb
[ -f "$completion" ] || fail "no bash completion $completion"
offered=$(bash -c 'source "$1"; COMP_WORDS=(vyrdb ver); COMP_CWORD=1; _vyrdb; echo "${COMPREPLY[*]}"' _ "$completion")
[ "$offered" = "verify" ] || fail "the bash completion offers '$offered' for 'vyrdb ver'"
[ "$(vyrdb --version | head -n 1)" = "vyrdb $(dpkg-query -W -f='${Version}' vyr)" ] ||
  fail "vyrdb --version does not name the package's version: $(vyrdb --version)"
program=/usr/lib/vyr
for file in Tavra7 Vyr6 Vyr67 Tavra6 Tavra67 Vyr7 Vyr6.prog.ini Vyr6.db.ini Vyr7.prog.ini Vyr7.db.ini; do
  [ -e "$program/$file" ] || fail "$program/$file is missing"
done
[ -d "$program/Db/" ] || fail "$program/Db is not a folder"
echo "installed: vyrdb on the PATH with its version, man vyrdb, its bash completion, the program folder $program"

# The programs run headless here, their home and temporary folders inside $work.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" TEMP="$work/temp"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$HOME" "$TEMP"

# Waits for the demo child's report of having been started as `name` below
# `folder`; fails with `what` when none comes.
expect_started() {
  local folder=$1 name=$2 what=$3 report=""
  local deadline=$((SECONDS + 15))
  while [ "$SECONDS" -lt "$deadline" ]; do
    report=$(find "$folder" -name "$name.received.txt" 2>/dev/null | head -n 1)
    [ -n "$report" ] && break
    sleep 0.2
  done
  [ -n "$report" ] || fail "$what started no $name"
  echo "$what started $name"
}

echo "== The installed launcher on the demo installation"
demo="$work/demo"
"$build/bin/vyr-make-demo" "$demo" "$build/bin/vyr-demo-child" "$program/Vyr6"
timeout 60 "$demo/program/Vyr6" >/dev/null 2>"$work/demo.err" ||
  fail "the launcher did not end normally: $(cat "$work/demo.err")"
expect_started "$demo/home" Lumb.Lumx.exe "the installed Vyr6"
vyrdb log "$demo/program" >"$work/demo.log" ||
  fail "vyrdb log does not show a start of the installed Vyr6 that started its program: $(cat "$work/demo.log")"
echo "vyrdb log: the installed Vyr6's start, $(wc -l <"$work/demo.log") lines"

echo "== The menu entries, on a database installed in the program folder"
cp -r "$demo/program/Db/RU_VYR" "$program/Db/"
printf '[RU_VYR]\r\n' >/etc/vyr/Vyr6.db.ini
printf '[RU_VYR]\r\n' >/etc/vyr/Vyr7.db.ini
declare -A started=(
  [vyr-tavra7]=Lumb.Loader.exe [vyr-vyr7]=Lumb.Lumb.exe
  [vyr-vyr6]=Lumb.Lumx.exe [vyr-tavra6]=Lumb.LoaderX.exe)
for entry in "${!started[@]}"; do
  file=/usr/share/applications/$entry.desktop
  [ -f "$file" ] || fail "no menu entry $file"
  read -r -a command < <(sed -n 's/^Exec=//p' "$file")
  # Tavra7 waits for the user's choice unless its command line gives one.
  [ "$entry" = vyr-tavra7 ] && command+=(2 ru 6)
  timeout 60 "${command[@]}" >/dev/null 2>"$work/$entry.err" ||
    fail "$entry: ${command[*]} did not end normally: $(cat "$work/$entry.err")"
  expect_started "$HOME/QLTR" "${started[$entry]}" "the menu entry $entry"
done

echo "== Remove"
rm -rf "$program/Db/RU_VYR"
dpkg -r vyr >/dev/null
for path in $(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print substr($6, 2) }' | grep -v '^/etc/vyr/') \
  /usr/lib/vyr /var/lib/vyr /usr/share/doc/vyr; do
  if [ -e "$path" ] || [ -L "$path" ]; then fail "dpkg -r left $path behind"; fi
done
kept=$(cd /etc/vyr && ls | tr '\n' ' ')
[ "$kept" = "Vyr6.db.ini Vyr6.prog.ini Vyr7.db.ini Vyr7.prog.ini " ] ||
  fail "dpkg -r left /etc/vyr holding: $kept"
grep -q RU_VYR /etc/vyr/Vyr6.db.ini || fail "dpkg -r lost the change to /etc/vyr/Vyr6.db.ini"
echo "dpkg -r: only the settings files are left in /etc/vyr, the changed ones as changed"
dpkg -P vyr >/dev/null
installed_here=no
[ ! -e /etc/vyr ] || fail "dpkg -P left /etc/vyr behind"
echo "dpkg -P: nothing left"
echo "The package checks out."
