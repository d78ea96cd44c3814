#!/usr/bin/env bash
# Builds the Debian package: sets up, builds with the install prefix /usr, and
# has CPack write <build>/package/vyr_<version>_<arch>.deb. The build folder is
# VYR_BUILD_DIR, else build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VYR_BUILD_DIR:-"$root/build"}
"$root/scripts/build.sh" "$build" -DCMAKE_INSTALL_PREFIX=/usr
rm -f "$build"/package/*.deb
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >/dev/null)
deb=$(ls "$build"/package/*.deb)
echo "Package: $deb"
