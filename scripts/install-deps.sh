#!/usr/bin/env bash
# Installs the Debian 12 packages Kestrune needs to build, test and run.
# Safe to run again: apt skips what is already installed.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ lld ccache pkg-config
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins
  libsqlite3-dev sqlite3
  nlohmann-json3-dev
  libcurl4-openssl-dev libssl-dev openssl
  libidn-dev libgmp-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libxcb1-dev libxcb-xtest0-dev libxcb-xfixes0-dev
  xvfb xauth openbox xcompmgr x11-utils xdg-utils
  shared-mime-info desktop-file-utils libfile-mimeinfo-perl libglib2.0-bin
  dpkg-dev file strace procps dbus-daemon dbus-x11 lintian man-db
  adwaita-icon-theme hicolor-icon-theme
  fonts-noto-color-emoji fonts-dejavu-core
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
