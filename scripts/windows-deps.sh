#!/usr/bin/env bash
# Builds the libraries that the Windows build needs and Debian does not package
# for mingw-w64 (Berkeley DB, bzip2, xxhash, GoogleTest, libsodium), from
# Debian's own sources, into a cache folder outside the clone keyed by their
# versions; a complete folder of the same key is reused. The header-only CLI11
# and nlohmann-json are taken from their Debian packages. Prints the prefix
# folder on standard output; progress goes to standard error.
# Usage: windows-deps.sh   (VYR_DEPS_CACHE overrides ~/.cache/vyr-deps)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
host=x86_64-w64-mingw32
cc=$host-gcc-posix
cxx=$host-g++-posix
jobs=2

say() { echo "windows-deps: $*" >&2; }

candidate_version() {
  apt-cache policy "$1" | awk '/Candidate:/ { print $2 }'
}

# What the built libraries depend on: a change of any of these rebuilds them.
# Raise the recipe number when a build step below changes.
recipe=1
key_text() {
  echo "recipe $recipe"
  for package in libdb5.3-dev libbz2-dev libxxhash-dev googletest libsodium-dev \
    libcli11-dev nlohmann-json3-dev g++-mingw-w64-x86-64-posix; do
    echo "$package $(candidate_version "$package")"
  done
}

source_list=/etc/apt/sources.list.d/vyr-windows-deps-src.sources

remove_source_list() {
  if [ -f "$source_list" ]; then
    rm -f "$source_list"
    apt-get update -qq >&2 || true
  fi
}

# Fetches the Debian source packages not fetched yet into the working folder,
# with a temporary deb-src entry for the same archive as the binary packages
# (removed again afterwards, also when the fetch fails).
fetch_sources() {
  local missing=()
  for package in "$@"; do
    [ -f "$work/.fetched-$package" ] || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return
  if [ "$(id -u)" -ne 0 ]; then
    say "fetching Debian source packages needs root (apt-get source with a temporary deb-src entry)"
    exit 1
  fi
  sed -n '0,/^$/p' /etc/apt/sources.list.d/debian.sources | sed 's/^Types: deb$/Types: deb-src/' \
    >"$source_list"
  apt-get update -qq >&2
  for package in "${missing[@]}"; do
    (cd "$work" && apt-get source -qq "$package" >&2)
    touch "$work/.fetched-$package"
  done
  remove_source_list
}

# Runs one build step unless an earlier, interrupted run finished it already.
step() {
  [ -f "$work/.done-$1" ] && return
  say "$1"
  "$1"
  touch "$work/.done-$1"
}

build_berkeley_db() {
  local source
  source=$(find "$work" -maxdepth 1 -type d -name 'db5.3-*' | head -1)
  # mingw's headers are lower case; the Windows SDK spelling does not resolve here.
  sed -i 's/<WinIoCtl.h>/<winioctl.h>/' "$source/src/dbinc/win_db.h"
  mkdir -p "$source/build-mingw"
  # UNICODE: Berkeley DB then opens file names through the wide Windows API,
  # without which a non-ASCII path does not open.
  (cd "$source/build-mingw" &&
    ../dist/configure --host=$host --prefix="$stage" --enable-cxx --enable-mingw \
      --disable-shared --enable-static CC=$cc CXX=$cxx CPPFLAGS="-DUNICODE -D_UNICODE" >&2 &&
    make -j$jobs libdb.a libdb_cxx.a >&2 &&
    make install_include install_lib >&2)
}

build_bzip2() {
  local source
  source=$(find "$work" -maxdepth 1 -type d -name 'bzip2-*' | head -1)
  mkdir -p "$stage/include" "$stage/lib"
  (cd "$source" &&
    $cc -O2 -D_FILE_OFFSET_BITS=64 -c blocksort.c huffman.c crctable.c randtable.c compress.c \
      decompress.c bzlib.c &&
    $host-ar rcs "$stage/lib/libbz2.a" blocksort.o huffman.o crctable.o randtable.o compress.o \
      decompress.o bzlib.o)
  cp "$source/bzlib.h" "$stage/include/"
}

# xxhash is a single header; its implementation is compiled from it.
build_xxhash() {
  local source
  source=$(find "$work" -maxdepth 1 -type d -name 'xxhash-*' | head -1)
  mkdir -p "$stage/include" "$stage/lib/pkgconfig"
  cp "$source/xxhash.h" "$source/xxh3.h" "$stage/include/"
  (cd "$source" && $cc -O2 -c xxhash.c -o xxhash.o && $host-ar rcs "$stage/lib/libxxhash.a" xxhash.o)
  cat >"$stage/lib/pkgconfig/libxxhash.pc" <<PC
prefix=$prefix
Name: libxxhash
Description: extremely fast hash algorithm
Version: $(candidate_version libxxhash-dev)
Libs: -L\${prefix}/lib -lxxhash
Cflags: -I\${prefix}/include
PC
}

build_libsodium() {
  local source
  source=$(find "$work" -maxdepth 1 -type d -name 'libsodium-*' | head -1)
  (cd "$source" && ./autogen.sh -s >&2 &&
    ./configure --host=$host --prefix="$prefix" --disable-shared --enable-static CC=$cc >&2 &&
    make -j$jobs >&2 && make install DESTDIR="$work/sodium-root" >&2)
  cp -a "$work/sodium-root$prefix/." "$stage/"
}

build_googletest() {
  cmake -S /usr/src/googletest -B "$work/googletest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$stage" >&2
  cmake --build "$work/googletest" -j $jobs >&2
  cmake --install "$work/googletest" >&2
}

copy_header_only() {
  mkdir -p "$stage/include" "$stage/share/cmake"
  cp -a /usr/include/CLI /usr/include/nlohmann "$stage/include/"
  cp -a /usr/share/cmake/CLI11 /usr/share/cmake/nlohmann_json "$stage/share/cmake/"
}

cache=${VYR_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vyr-deps}
prefix="$cache/windows-$(key_text | sha256sum | cut -c1-16)"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

# The working folder of this key survives a failed run, so that the next run
# goes on from the step that failed.
work="$prefix.work"
stage="$work/stage"
mkdir -p "$stage"
trap remove_source_list EXIT
say "building into $prefix (about 5 minutes on 2 cores)"
fetch_sources db5.3 bzip2 xxhash libsodium
step build_berkeley_db
step build_bzip2
step build_xxhash
step build_libsodium
step build_googletest
step copy_header_only
# The pkg-config files name the final prefix; the folder moves there whole.
grep -rl "$stage" "$stage/lib/pkgconfig" "$stage/lib/cmake" 2>/dev/null | xargs -r sed -i "s|$stage|$prefix|g"
touch "$stage/.complete"
rm -rf "$prefix"
mv "$stage" "$prefix"
rm -rf "$work"
echo "$prefix"
