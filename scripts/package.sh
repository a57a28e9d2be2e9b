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

# Debian's hardening, as dpkg-buildflags gives it for a package: fortified
# string and memory calls, the stack protector, format checks, read-only
# relocations and immediate binding. The package keeps no debug information
# and the Release build sets its own optimisation, so those two are left out.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
export DEB_CFLAGS_MAINT_STRIP="-g -O2" DEB_CXXFLAGS_MAINT_STRIP="-g -O2"
HARDENED_CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
HARDENED_CFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
HARDENED_LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"

# cpack installs what is built; it is told not to build everything first,
# so the tools the package does not hold are left out.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_PACKAGED=ON \
  -DKESTRUNE_BUILD_TESTS=OFF -DKESTRUNE_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$HARDENED_CXXFLAGS" -DCMAKE_C_FLAGS="$HARDENED_CFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$HARDENED_LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$HARDENED_LDFLAGS" \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
cmake --build "$BUILD_DIR" --parallel "$JOBS" --target kestrune kestrune_package_files
rm -f "$BUILD_DIR"/kestrune_*.deb
(cd "$BUILD_DIR" && cpack -G DEB)
ls "$BUILD_DIR"/kestrune_*.deb
