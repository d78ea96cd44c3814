#!/usr/bin/env bash
# Builds third-party libraries from Debian's own source packages for a build
# that Debian's binary packages do not serve, into a cache folder outside the
# clone, one prefix per source package and version (reused when present).
# Usage: build-deps.sh FLAVOUR
#   fuzz: Berkeley DB, static, with clang, libFuzzer coverage and the
#         address and undefined-behaviour sanitizers.
# Prints the prefixes as one CMake prefix path (";"-separated) on stdout;
# everything else goes to stderr. Cache: $VYR_DEPS_CACHE, else
# ${XDG_CACHE_HOME:-~/.cache}/vyr-deps. Needs root to add the temporary
# deb-src line (removed again, with a fresh apt-get update) when a source
# package is not cached yet.
#
# A flavour is one entry of `flavour_settings` (its packages as
# SOURCE:BINARY pairs, where BINARY is a package built from SOURCE that gives
# the version, and its compilers and flags) and, per source package, a function
# build_<flavour>_<source> run in the unpacked source with the install prefix
# as its argument.
set -euo pipefail

flavour=${1:-}
cache=${VYR_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vyr-deps}
jobs=${VYR_DEPS_JOBS:-1}

log() { echo "build-deps: $*" >&2; }

flavour_settings() {
  case "$flavour" in
    fuzz)
      packages=(db5.3:libdb5.3)
      local instrument="-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined"
      export CC=clang CXX=clang++ CFLAGS="$instrument" CXXFLAGS="$instrument"
      export LDFLAGS="-fsanitize=address,undefined"
      ;;
    *)
      echo "Usage: build-deps.sh fuzz" >&2
      exit 2
      ;;
  esac
}

# Berkeley DB: the C and C++ libraries in one static archive, and the headers.
build_fuzz_db5.3() {
  local prefix=$1
  mkdir -p build-vyr && cd build-vyr
  # Only what a Btree file opened without an environment can reach: the other
  # access methods, replication, verification, statistics and encryption
  # are left out (a file that asks for them is refused, not crashed on).
  ../dist/configure --prefix="$prefix" --enable-cxx --disable-shared --enable-static \
    --disable-hash --disable-heap --disable-queue --disable-replication --disable-verify \
    --disable-statistics --disable-cryptography >&2
  make -j"$jobs" libdb.a libdb_cxx.a >&2
  make install_lib install_include >&2
}

# The Debian 12 main deb-src line, on the host of the first Debian deb line of
# this machine's apt sources.
debian_mirror() {
  local uri
  uri=$(grep -rhoE '(URIs:|deb) +https?://[^ ]+/debian/?( |$)' /etc/apt/sources.list \
    /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null |
    head -n1 | awk '{print $2}')
  echo "${uri:-http://deb.debian.org/debian}"
}

deb_src_file=""
remove_deb_src() {
  [ -n "$deb_src_file" ] || return 0
  rm -f "$deb_src_file"
  deb_src_file=""
  log "removed the temporary deb-src line; apt-get update"
  apt-get update -qq >&2 || true
}

add_deb_src() {
  [ -z "$deb_src_file" ] || return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "build-deps.sh: fetching Debian source packages needs root (apt sources)" >&2
    exit 1
  fi
  deb_src_file=/etc/apt/sources.list.d/vyr-deps-$$.sources
  trap remove_deb_src EXIT
  printf 'Types: deb-src\nURIs: %s\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$(debian_mirror)" >"$deb_src_file"
  log "added a temporary deb-src line; apt-get update"
  apt-get update -qq >&2
}

# The source version of a binary package's candidate, known without deb-src lines.
source_version() {
  local fields
  fields=$(apt-cache show --no-all-versions "$1")
  sed -n 's/^Source: [^ ]* (\(.*\))$/\1/p' <<<"$fields" | grep . ||
    sed -n 's/^Version: //p' <<<"$fields"
}

# The install prefix of a SOURCE:BINARY entry, keyed by the source version.
package_prefix() {
  local source=${1%%:*} binary=${1#*:} version
  version=$(source_version "$binary")
  [ -n "$version" ] || { echo "build-deps.sh: no version of $binary in the apt lists" >&2; exit 1; }
  echo "$cache/$flavour/$source-$version"
}

# Unpacks the source package of the entry into its prefix's work folder.
fetch_package() {
  local source=${1%%:*} prefix=$2
  local version=${prefix##*/$source-}
  rm -rf "$prefix.work" && mkdir -p "$prefix.work"
  add_deb_src
  log "$source $version: apt-get source"
  (cd "$prefix.work" && apt-get source -qq --only-source "$source=$version" >&2)
}

build_package() {
  local source=${1%%:*} prefix=$2
  log "$source: building into $prefix"
  rm -rf "$prefix"
  (cd "$prefix.work/$source"-*/ && "build_${flavour}_${source}" "$prefix")
  rm -rf "$prefix.work"
  touch "$prefix/.built"
}

flavour_settings
mkdir -p "$cache/$flavour"
prefixes=()
missing=()
for package in "${packages[@]}"; do
  prefix=$(package_prefix "$package")
  prefixes+=("$prefix")
  [ -f "$prefix/.built" ] || missing+=("$package" "$prefix")
done
# Every source first, so that the deb-src line is gone before the long builds.
for ((i = 0; i < ${#missing[@]}; i += 2)); do fetch_package "${missing[i]}" "${missing[i + 1]}"; done
remove_deb_src
for ((i = 0; i < ${#missing[@]}; i += 2)); do build_package "${missing[i]}" "${missing[i + 1]}"; done
(IFS=';'; echo "${prefixes[*]}")
