#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the packaged Release program and
# makes its Debian package:
#
#   bash scripts/package.sh    build-package/kestrune_<version>_<arch>.deb
#
# The folder is $KESTRUNE_PACKAGE_BUILD_DIR when set. Only the program and
# the files it installs are built: no tests, no benchmarks, no developer
# tools.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR="${KESTRUNE_PACKAGE_BUILD_DIR:-build-package}"
# One Release compile at -O3 takes up to about 3 GB: no more jobs than the
# memory holds.
MEM_JOBS=$(( $(awk '/^MemTotal:/ { print $2 }' /proc/meminfo) / (3 * 1024 * 1024) ))
[ "$MEM_JOBS" -ge 1 ] || MEM_JOBS=1
JOBS="${KESTRUNE_JOBS:-$(( $(nproc) < MEM_JOBS ? $(nproc) : MEM_JOBS ))}"

# cpack installs what is built; it is told not to build everything first,
# so the tools the package does not hold are left out.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_PACKAGED=ON \
  -DKESTRUNE_BUILD_TESTS=OFF -DKESTRUNE_BUILD_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
cmake --build "$BUILD_DIR" --parallel "$JOBS" --target kestrune kestrune_package_files
rm -f "$BUILD_DIR"/kestrune_*.deb
(cd "$BUILD_DIR" && cpack -G DEB)
ls "$BUILD_DIR"/kestrune_*.deb
