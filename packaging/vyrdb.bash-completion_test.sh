#!/usr/bin/env bash
# Tests the bash completion of vyrdb against the tool itself: it offers every
# command that vyrdb --help lists and, for each command, every option its
# --help lists; and it completes words as a user types them.
# Usage: vyrdb.bash-completion_test.sh COMPLETION VYRDB
set -uo pipefail
completion=$1
vyrdb=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The completion calls vyrdb by name, as installed.
mkdir "$work/bin" && ln -s "$vyrdb" "$work/bin/vyrdb"
export PATH="$work/bin:$PATH"
# shellcheck source=/dev/null
source "$completion"
failures=0

# Completes the words as typed (the last one being typed) and prints the offers, sorted.
offers() {
  COMP_WORDS=(vyrdb "$@")
  COMP_CWORD=$#
  _vyrdb
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

expect() {
  local expected=$1 what=$2
  shift 2
  local got
  got=$(offers "$@")
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $what: 'vyrdb $*' offers '$got', expected '$expected'" >&2
    failures=$((failures + 1))
  fi
}

commands=$("$vyrdb" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }' |
  sort | tr '\n' ' ' | sed 's/ $//')
[ -n "$commands" ] || { echo "FAIL: vyrdb --help lists no commands" >&2; exit 1; }
expect "--help --version $commands" "the commands of vyrdb --help" ""
for command in $commands; do
  options=$("$vyrdb" "$command" --help | sed -n '/^Options:/,/^$/p' |
    grep -oE '^  (-[a-zA-Z],)?--[a-z-]+' | sed 's/^  //; s/,/ /' | tr ' ' '\n' | sort |
    tr '\n' ' ' | sed 's/ $//')
  expect "$options" "the options of vyrdb $command --help" "$command" -
done

cd "$work"
mkdir -p Db/RU_VYR program
"$vyrdb" create Db/RU_VYR/RU_VYR --group 1 >/dev/null
printf 'x' >lumb.lumx.exe
"$vyrdb" store Db/RU_VYR/RU_VYR lumb.lumx.exe >/dev/null
expect "list" "a command by its beginning" li
expect "Tavra6 Tavra67 Tavra7" "the names --as takes" check program --as Tav
expect "program" "a program folder" check prog
expect "Db/RU_VYR/RU_VYR.dbo" "a database by its document file" verify Db/RU_VYR/R
expect "lumb.lumx.exe" "a stored name" extract Db/RU_VYR/RU_VYR.dbo lu
expect "" "no value offered for a number" create Db/NEW --group ""
expect "lumb.lumx.exe" "a file to store" store Db/RU_VYR/RU_VYR lumb

[ "$failures" -eq 0 ] && echo "vyrdb completion: all offers as expected"
exit "$((failures > 0))"
