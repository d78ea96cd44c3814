#!/usr/bin/env bash
# Builds third-party libraries from Debian's own source packages for a build
# that Debian's binary packages do not serve, into a cache folder outside the
# clone, one prefix per source package and version (reused when present).
# Usage: build-deps.sh FLAVOUR
#   fuzz:    Berkeley DB, static, with clang, libFuzzer coverage and the
#            address and undefined-behaviour sanitizers.
#   windows: for 64-bit Windows with mingw-w64 (cmake/mingw-w64-x86_64.cmake):
#            Berkeley DB, bzip2, xxhash, libsodium and GoogleTest, static, and
#            the header-only CLI11 and nlohmann-json; Debian packages none of
#            them for mingw.
#   windows32: the same for 32-bit Windows (cmake/mingw-w64-i686.cmake).
# Prints the prefixes as one CMake prefix path (";"-separated) on stdout;
# everything else goes to stderr. Cache: $VYR_DEPS_CACHE, else
# ${XDG_CACHE_HOME:-~/.cache}/vyr-deps. Needs root to add the temporary
# deb-src line (removed again, with a fresh apt-get update) when a source
# package is not cached yet. $VYR_DEPS_JOBS: parallel compile jobs (default 1).
#
# A flavour is one entry of `flavour_settings` (its packages as
# SOURCE:BINARY pairs, where BINARY is a package built from SOURCE that gives
# the version; the sources its installed packages already hold, which are not
# fetched; the compiler package whose version also keys its cache; its
# compilers and flags) and, per source package, a function
# build_<builder>_<source> run in the unpacked source (or an empty folder for
# an installed one) with the install prefix as its argument; `builder` is the
# flavour's name unless flavours that differ only in their compilers share
# those functions.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-}
cache=${VYR_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vyr-deps}
jobs=${VYR_DEPS_JOBS:-1}
installed=()
compiler=""
builder=$flavour

log() { echo "build-deps: $*" >&2; }

flavour_settings() {
  case "$flavour" in
    fuzz)
      packages=(db5.3:libdb5.3)
      local instrument="-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined"
      export CC=clang CXX=clang++ CFLAGS="$instrument" CXXFLAGS="$instrument"
      export LDFLAGS="-fsanitize=address,undefined"
      ;;
    windows | windows32)
      packages=(db5.3:libdb5.3 bzip2:libbz2-1.0 xxhash:libxxhash0 libsodium:libsodium23
        googletest:googletest cli11:libcli11-dev nlohmann-json3:nlohmann-json3-dev)
      # GoogleTest's sources come in its Debian package; the other two are headers.
      installed=(googletest cli11 nlohmann-json3)
      builder=windows
      if [ "$flavour" = windows ]; then
        compiler=g++-mingw-w64-x86-64-posix mingw_host=x86_64-w64-mingw32
        toolchain=$root/cmake/mingw-w64-x86_64.cmake
      else
        compiler=g++-mingw-w64-i686-posix mingw_host=i686-w64-mingw32
        toolchain=$root/cmake/mingw-w64-i686.cmake
      fi
      export CC=$mingw_host-gcc-posix CXX=$mingw_host-g++-posix AR=$mingw_host-ar
      ;;
    *)
      echo "Usage: build-deps.sh fuzz|windows|windows32" >&2
      exit 2
      ;;
  esac
}

# Berkeley DB's C and C++ libraries as static archives, and the headers, with
# the given configure options.
install_berkeley_db() {
  local prefix=$1
  shift
  mkdir -p build-vyr && cd build-vyr
  ../dist/configure --prefix="$prefix" --enable-cxx --disable-shared --enable-static "$@" >&2
  make -j"$jobs" libdb.a libdb_cxx.a >&2
  make install_lib install_include >&2
}

build_fuzz_db5.3() {
  # Only what a Btree file opened without an environment can reach: the other
  # access methods, replication, verification, statistics and encryption
  # are left out (a file that asks for them is refused, not crashed on).
  install_berkeley_db "$1" --disable-hash --disable-heap --disable-queue --disable-replication \
    --disable-verify --disable-statistics --disable-cryptography
}

build_windows_db5.3() {
  # mingw's headers are lower case; the Windows SDK spelling does not resolve here.
  sed -i 's/<WinIoCtl.h>/<winioctl.h>/' src/dbinc/win_db.h
  # UNICODE: file names then open through the wide Windows API, without which
  # a non-ASCII path does not open.
  install_berkeley_db "$1" --host="$mingw_host" --enable-mingw CPPFLAGS="-DUNICODE -D_UNICODE"
}

# The given C files, compiled with -O2, as the static archive ARCHIVE.
install_archive() {
  local archive=$1
  shift
  local sources=("$@")
  $CC -O2 -c "${sources[@]}"
  mkdir -p "$(dirname "$archive")"
  $AR rcs "$archive" "${sources[@]/%.c/.o}"
}

# bzip2's library without its programs.
build_windows_bzip2() {
  install_archive "$1/lib/libbz2.a" blocksort.c huffman.c crctable.c randtable.c compress.c \
    decompress.c bzlib.c
  mkdir -p "$1/include" && cp bzlib.h "$1/include/"
}

# xxhash is a single header; its implementation is compiled from it.
build_windows_xxhash() {
  local prefix=$1
  install_archive "$prefix/lib/libxxhash.a" xxhash.c
  mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
  cp xxhash.h xxh3.h "$prefix/include/"
  cat >"$prefix/lib/pkgconfig/libxxhash.pc" <<PC
prefix=$prefix
Name: libxxhash
Description: extremely fast hash algorithm
Version: ${prefix##*/xxhash-}
Libs: -L\${prefix}/lib -lxxhash
Cflags: -I\${prefix}/include
PC
}

build_windows_libsodium() {
  ./autogen.sh -s >&2
  ./configure --host="$mingw_host" --prefix="$1" --disable-shared --enable-static >&2
  make -j"$jobs" >&2
  make install >&2
}

build_windows_googletest() {
  cmake -S /usr/src/googletest -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$1" >&2
  cmake --build build -j "$jobs" >&2
  cmake --install build >&2
}

# Header-only: the headers and CMake package files of the installed package.
copy_installed_headers() {
  local prefix=$1 headers=$2 package=$3
  mkdir -p "$prefix/include" "$prefix/share/cmake"
  cp -a "/usr/include/$headers" "$prefix/include/"
  cp -a "/usr/share/cmake/$package" "$prefix/share/cmake/"
}
build_windows_cli11() { copy_installed_headers "$1" CLI CLI11; }
build_windows_nlohmann-json3() { copy_installed_headers "$1" nlohmann nlohmann_json; }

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
  echo "$flavour_cache/$source-$version"
}

is_installed_source() {
  local source
  for source in "${installed[@]}"; do [ "$source" = "$1" ] && return 0; done
  return 1
}

# Unpacks the source package of the entry into its prefix's work folder.
fetch_package() {
  local source=${1%%:*} prefix=$2
  local version=${prefix##*/$source-}
  rm -rf "$prefix.work" && mkdir -p "$prefix.work"
  if is_installed_source "$source"; then
    mkdir -p "$prefix.work/$source-installed"
    return
  fi
  add_deb_src
  log "$source $version: apt-get source"
  (cd "$prefix.work" && apt-get source -qq --only-source "$source=$version" >&2)
}

build_package() {
  local source=${1%%:*} prefix=$2
  log "$source: building into $prefix"
  rm -rf "$prefix"
  (cd "$prefix.work/$source"-*/ && "build_${builder}_${source}" "$prefix")
  rm -rf "$prefix.work"
  touch "$prefix/.built"
}

flavour_settings
# A flavour built with a cross compiler keeps a cache per compiler version.
flavour_cache=$cache/$flavour
if [ -n "$compiler" ]; then
  flavour_cache+="/$compiler-$(apt-cache show --no-all-versions "$compiler" | sed -n 's/^Version: //p')"
fi
mkdir -p "$flavour_cache"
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
