#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Kestrune and runs it. Without a
# display (no $DISPLAY) the program runs inside a virtual X server with
# openbox as its window manager, and with a tray host (stalonetray or
# trayer) when one is installed. Arguments are passed on to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR="${KESTRUNE_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The program and what it shows beside its own files (the open-source
# notices, written from the Debian packages it links).
cmake --build "$BUILD_DIR" --target kestrune kestrune_package_files --parallel "$(nproc)"

# Qt wants a private runtime folder; root shells often have none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="/tmp/runtime-$(id -u)"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
fi

PROGRAM="$BUILD_DIR/bin/kestrune"
if [ -n "${DISPLAY:-}" ]; then
  exec "$PROGRAM" "$@"
fi

# Inside the virtual server: a window manager, a tray host when there is
# one, then the program in the foreground so its exit ends the session.
exec xvfb-run -a -s "-screen 0 ${KESTRUNE_SCREEN:-1920x1080x24}" bash -c '
  openbox >/dev/null 2>&1 &
  if command -v stalonetray >/dev/null 2>&1; then
    stalonetray --geometry 4x1-0+0 --icon-size 24 --background "#202020" >/dev/null 2>&1 &
  elif command -v trayer >/dev/null 2>&1; then
    trayer --edge top --align right --widthtype request --height 28 --tint 0x202020 --transparent true --alpha 0 >/dev/null 2>&1 &
  fi
  sleep 1
  exec "$0" "$@"
' "$PROGRAM" "$@"
