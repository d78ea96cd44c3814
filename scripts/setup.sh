#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need; with
# the argument "windows" also those of the Windows builds (the 64-bit and the
# 32-bit cross compilers, the 64-bit and the 32-bit Wine, for which the i386
# architecture is added, NSIS, the tools that fetch Debian source packages,
# ImageMagick and the Kazakh-capable Liberation fonts for the window renders).
# As root it installs what is missing; as another user it prints the command.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config clang-format clang libclang-rt-dev dpkg-dev
  libdb5.3++-dev db5.3-util libbz2-dev bzip2
  qt6-base-dev fonts-liberation xvfb xauth
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev libxxhash-dev libsodium-dev
  dpkg-dev file help2man man-db lintian desktop-file-utils
  libfuse3-dev fuse3
)
if [ "${1:-}" = windows ]; then
  packages+=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 wine32:i386 nsis dpkg-dev
    autoconf automake libtool imagemagick fonts-liberation2)
fi
# The 32-bit Wine is a package of the i386 architecture.
needs_i386=no
if [ "${1:-}" = windows ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  needs_i386=yes
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

command="apt-get update && apt-get install -y ${missing[*]}"
[ "$needs_i386" = no ] || command="dpkg --add-architecture i386 && $command"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run as root: $command" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
[ "$needs_i386" = no ] || dpkg --add-architecture i386
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
