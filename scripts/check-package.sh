#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks what it installs,
# in a temporary DESTDIR:
#  - the desktop entry passes desktop-file-validate;
#  - the MIME package is read by update-mime-database, a workspace file gets
#    the workspace type by its name and by its first bytes, and the desktop
#    entry is the registered handler of that type;
#  - the package lists its files (dpkg-deb -c) and its dependencies, holds
#    its manual page, changelog and copyright file, and lintian finds no
#    error, no warning and no hardening tag in it;
#  - the installed program, started from the install tree under a private X
#    server, reads its translations and pictures from there, finds its legal
#    texts there, and points a start-at-login entry at itself; launched from
#    its desktop entry with a workspace file, it shows the import review;
#  - started and stopped twenty times where no session bus is announced,
#    the installed program leaves no dbus-launch or dbus-daemon behind.
# Run by scripts/test.sh after the tests; on its own it needs no test build.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "package check: $*" >&2
  exit 1
}
step() { echo "-- package check: $*"; }

# ---- inside the private X server: start the installed program ----------------

# Waits until the command after the first two arguments succeeds, trying
# at most `tries` times.
wait_for() {
  local what="$1" tries="$2"
  shift 2
  for ((i = 0; i < tries; i++)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  echo "package check: gave up waiting for $what" >&2
  return 1
}

# One trace file per thread ("$TRACE.<id>"): in a shared file a call that
# another thread interrupts is split over two lines.
traced() { grep -h "$@" "$TRACE".* 2>/dev/null; }
opened_ok() { traced -q "openat(AT_FDCWD, \"$1\", [^)]*) = [0-9]"; }
# The window tree is read whole before it is searched: xwininfo writes it
# as it walks the windows, and a search that stops at the first match would
# end the pipe under it (which pipefail reports as a failure).
window_tree() { xwininfo -root -tree 2>/dev/null || true; }
review_window() { grep '"Import Workspaces (.kestrune)": ("kestrune" "Kestrune")' <<<"$(window_tree)"; }
review_shown() { review_window >/dev/null; }
# A process that has ended but is not yet reaped is not running either.
not_running() { ! kill -0 "$1" 2>/dev/null || [ "$(ps -o stat= -p "$1" 2>/dev/null | cut -c1)" = Z ]; }
# Kills a process and everything below it, children first.
stop_tree() {
  local child
  for child in $(pgrep -P "$1"); do stop_tree "$child"; done
  kill -KILL "$1" 2>/dev/null || true
}
autostart_is() { grep -qx "Exec=$1" "$AUTOSTART"; }
window_shown() { grep -q '("kestrune" "Kestrune")' <<<"$(window_tree)"; }

run_installed() {
  local root="$1" work="$2"
  local program="$root/usr/bin/kestrune" data="$root/usr/share/kestrune"
  TRACE="$work/trace.log"
  AUTOSTART="$XDG_CONFIG_HOME/autostart/app.kestrune.Kestrune.desktop"
  # An entry left by an older copy somewhere else: the program rewrites it
  # to start the copy that runs.
  mkdir -p "$(dirname "$AUTOSTART")"
  printf '[Desktop Entry]\nType=Application\nName=Kestrune\nExec=/opt/old/kestrune\n' >"$AUTOSTART"

  openbox >/dev/null 2>&1 &
  local wm=$!
  strace -f -ff -qq -e trace=openat -e signal=none -o "$TRACE" "$program" >"$work/program.log" 2>&1 &
  local tracer=$!
  local status=0
  wait_for "the program's window" 600 window_shown || status=1
  wait_for "the German texts" 600 opened_ok "$data/locales/de.json" || status=1
  wait_for "the application icon" 600 opened_ok "$data/assets/kestrune_icon.png" || status=1
  wait_for "a built-in wallpaper" 600 traced -q "\"$data/assets/wallpapers/[^/\"]*\.jpg\", [^)]*) = [0-9]" || status=1
  wait_for "the start-at-login entry" 600 autostart_is "$program" || status=1

  local pid
  pid="$(pgrep -P "$tracer" | head -n 1)"
  [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null || true
  # strace ends with the last process it follows: anything the program
  # left running would hold it, so the wait is bounded and then ended.
  if ! wait_for "the traced program to end" 300 not_running "$tracer"; then
    echo "--- still traced" >&2
    pgrep -a -P "$tracer" >&2 || true
    stop_tree "$tracer"
    status=1
  fi
  wait "$tracer" 2>/dev/null || true
  if [ "$status" != 0 ]; then
    echo "--- program output" >&2
    tail -n 40 "$work/program.log" >&2 || true
    return 1
  fi
  for locale in "$data"/locales/*.json; do
    opened_ok "$locale" || fail "the program did not read $locale"
  done
  # Nothing else is looked up below the folder the translations came from.
  traced -o "openat(AT_FDCWD, \"[^\"]*/locales/[a-z]*\.json\", [^)]*) = [0-9]" \
    | grep -v -F "\"$data/locales/" && fail "translations were read from outside the install tree"
  open_workspace_file "$root" "$work" || status=1
  kill -TERM "$wm" 2>/dev/null || true
  wait_for "the window manager to end" 100 not_running "$wm" || kill -KILL "$wm" 2>/dev/null || true
  wait "$wm" 2>/dev/null || true
  return "$status"
}

# A workspace file opened as a file manager opens it: the desktop entry
# launched with the file. The program shows its import review.
open_workspace_file() {
  local root="$1" work="$2" user="$work/user2"
  mkdir -p "$user" "$work/runtime2"
  chmod 700 "$work/runtime2"
  printf '{"format": "kestrune_workspace", "version": 1,\n "workspaces": [{"id": 1, "name": "Shared"}],\n %s\n' \
    '"desktop_items": [{"workspace_id": 1, "name": "Notes", "item_type": "FILE", "target_path": "/etc/hostname"}]}' \
    >"$work/Shared.kestrune"
  env HOME="$user" XDG_CONFIG_HOME="$user/.config" XDG_DATA_HOME="$user/.local/share" XDG_CACHE_HOME="$user/.cache" \
    XDG_RUNTIME_DIR="$work/runtime2" LANG=C.UTF-8 PATH="$root/usr/bin:$PATH" \
    timeout 60 gio launch "$root/usr/share/applications/kestrune.desktop" "$work/Shared.kestrune" >"$work/launch.log" 2>&1
  local status=0
  wait_for "the import review of a workspace file" 600 review_shown || status=1
  local window pid
  window="$(review_window | awk 'NR == 1 { print $1 }')"
  if [ -n "$window" ]; then
    pid="$(xprop -id "$window" _NET_WM_PID | awk '{ print $3 }')"
    if [ -n "$pid" ]; then
      kill -TERM "$pid" 2>/dev/null || true
      if ! wait_for "the program to end" 600 not_running "$pid"; then
        kill -KILL "$pid" 2>/dev/null || true
        status=1
      fi
    fi
  fi
  [ "$status" = 0 ] && echo "-- package check: its desktop entry opens a workspace file in the import review"
  return "$status"
}

# Starts and stops the installed program again and again where no session
# bus is announced (no address, none in the runtime folder). Neither the
# program nor the tools it runs for itself may start one.
start_and_stop_installed() {
  local program="$1/usr/bin/kestrune" work="$2" starts="$3"
  openbox >/dev/null 2>&1 &
  local wm=$! status=0 pid
  for ((start = 1; start <= starts; start++)); do
    "$program" >>"$work/starts.log" 2>&1 &
    pid=$!
    wait_for "the program's window (start $start)" 600 window_shown || status=1
    kill -TERM "$pid" 2>/dev/null || true
    if ! wait_for "the program to end (start $start)" 600 not_running "$pid"; then
      kill -KILL "$pid" 2>/dev/null || true
      status=1
    fi
    wait "$pid" 2>/dev/null || true
    [ "$status" = 0 ] || break
  done
  kill -TERM "$wm" 2>/dev/null || true
  wait_for "the window manager to end" 100 not_running "$wm" || kill -KILL "$wm" 2>/dev/null || true
  wait "$wm" 2>/dev/null || true
  return "$status"
}

# The session buses started for a home: dbus-launch and the dbus-daemon it
# starts keep the environment they were started in.
buses_of_home() {
  local home="$1" process name
  for process in /proc/[0-9]*; do
    name="$(cat "$process/comm" 2>/dev/null)" || continue
    case "$name" in
      dbus-daemon | dbus-launch) ;;
      *) continue ;;
    esac
    # Read whole before the search: a search that stops early would end the
    # pipe under tr, which pipefail reports as a failure.
    if grep -qx "HOME=$home" <<<"$(tr '\0' '\n' 2>/dev/null <"$process/environ")"; then
      echo "${process#/proc/} $(tr '\0' ' ' 2>/dev/null <"$process/cmdline")"
    fi
  done
}

if [ "${1:-}" = "--run-installed" ]; then
  run_installed "$2" "$3"
  exit $?
fi
if [ "${1:-}" = "--start-and-stop-installed" ]; then
  start_and_stop_installed "$2" "$3" "$4"
  exit $?
fi

# ---- outside: build, install, check ---------------------------------------------

BUILD_DIR="${KESTRUNE_PACKAGE_BUILD_DIR:-build-package}"
export KESTRUNE_PACKAGE_BUILD_DIR="$BUILD_DIR"
bash scripts/package.sh

WORK="$(realpath "$(mktemp -d)")"
trap 'rm -rf "$WORK"' EXIT
ROOT="$WORK/root"
DESTDIR="$ROOT" cmake --install "$BUILD_DIR" >"$WORK/install.log"
SHARE="$ROOT/usr/share"
DATA="$SHARE/kestrune"

step "desktop entry"
desktop-file-validate "$SHARE/applications/kestrune.desktop"

step "MIME package and file association"
DATA_DIRS="$WORK/xdg"
mkdir -p "$DATA_DIRS/mime/packages" "$DATA_DIRS/applications" "$WORK/home"
cp "$SHARE/mime/packages/kestrune.xml" "$DATA_DIRS/mime/packages/"
cp "$SHARE/applications/kestrune.desktop" "$DATA_DIRS/applications/"
update-mime-database "$DATA_DIRS/mime" 2>/dev/null
[ -f "$DATA_DIRS/mime/application/x-kestrune.xml" ] || fail "update-mime-database did not take kestrune.xml"
update-desktop-database "$DATA_DIRS/applications"
printf '{\n  "format": "kestrune_workspace",\n  "version": 1\n}' >"$WORK/Home.kestrune"
cp "$WORK/Home.kestrune" "$WORK/workspace-without-extension"
desktop_env() {
  env HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share" \
    XDG_DATA_DIRS="$DATA_DIRS:/usr/share" PATH="$ROOT/usr/bin:$PATH" "$@"
}
for file in Home.kestrune workspace-without-extension; do
  type="$(desktop_env gio info -a standard::content-type "$WORK/$file" | sed -n 's/^ *standard::content-type: //p')"
  [ "$type" = application/x-kestrune ] || fail "$file has the type '$type'"
done
desktop_env gio mime application/x-kestrune | tee "$WORK/handlers.txt"
grep -q "^Default application.*: kestrune\.desktop$" "$WORK/handlers.txt" \
  || fail "kestrune.desktop is not the default application of a workspace file"

step "Debian package"
DEB="$(ls "$BUILD_DIR"/kestrune_*.deb)"
dpkg-deb -f "$DEB" Package Version Depends Recommends
dpkg-deb -c "$DEB" | tee "$WORK/contents.txt"
for path in ./usr/bin/kestrune ./usr/share/applications/kestrune.desktop ./usr/share/mime/packages/kestrune.xml \
            ./usr/share/icons/hicolor/scalable/apps/kestrune.svg ./usr/share/icons/hicolor/48x48/apps/kestrune.png \
            ./usr/share/kestrune/locales/en.json ./usr/share/kestrune/assets/kestrune_icon.png \
            ./usr/share/kestrune/kestrune/ui/assets/checkmark.svg \
            ./usr/share/kestrune/assets/legal/EULA.txt ./usr/share/kestrune/assets/legal/TERMS.txt \
            ./usr/share/kestrune/assets/legal/PRIVACY.txt ./usr/share/kestrune/assets/legal/THIRD-PARTY-NOTICES.txt \
            ./usr/share/man/man1/kestrune.1.gz ./usr/share/doc/kestrune/changelog.gz ./usr/share/doc/kestrune/copyright; do
  grep -q " $path\$" "$WORK/contents.txt" || fail "the package lacks $path"
done
dpkg-deb -f "$DEB" Depends | grep -q "libcurl4 (>= 7.87)" || fail "the package does not ask for libcurl4 7.87 or later"
# The header-only libraries compiled into the program.
grep -q "^Comment: nlohmann-json, compiled into /usr/bin/kestrune" "$SHARE/doc/kestrune/copyright" \
  || fail "the copyright file does not name nlohmann-json"
# The manual page reads without a warning from groff.
MANWIDTH=80 man --warnings -l "$SHARE/man/man1/kestrune.1.gz" 2>"$WORK/man.log" >/dev/null
[ ! -s "$WORK/man.log" ] || fail "the manual page has faults: $(cat "$WORK/man.log")"

step "lintian"
# Errors and warnings fail the check; the pedantic and informational tags
# are shown.
lintian -I --pedantic "$DEB" >"$WORK/lintian.txt" 2>&1 || true
cat "$WORK/lintian.txt"
! grep -E "^[EW]: " "$WORK/lintian.txt" >/dev/null || fail "lintian reports errors or warnings"
# The program is built with Debian's hardening flags, so no hardening tag
# may show at any level.
! grep -E "hardening-" "$WORK/lintian.txt" >/dev/null || fail "lintian finds the program built without hardening"

step "no folder of the build machine in the program"
# A packaged program looks for its resources only where it is installed;
# the checkout and the build folder are not named in it, in 8-bit text or
# in the UTF-16 of Qt's string literals.
for folder in "$(pwd -P)" "$(realpath "$BUILD_DIR")"; do
  for encoding in s l; do
    ! strings -a -e "$encoding" "$ROOT/usr/bin/kestrune" | grep -F -q "$folder" \
      || fail "the installed program names $folder"
  done
done

step "legal texts"
# The viewer reads them strictly as UTF-8 and no larger than 4 MiB; a
# licence, terms or privacy text that is empty or not read opens its web
# page in place of the viewer.
for file in EULA.txt TERMS.txt PRIVACY.txt THIRD-PARTY-NOTICES.txt; do
  text="$DATA/assets/legal/$file"
  [ -s "$text" ] || fail "$file is empty"
  iconv -f UTF-8 -t UTF-8 "$text" >/dev/null || fail "$file is not UTF-8"
  [ "$(stat -c %s "$text")" -le 4194304 ] || fail "$file is larger than the viewer reads"
done
cmp -s "$DATA/assets/legal/EULA.txt" LICENSE || fail "EULA.txt is not the licence in LICENSE"
for file in TERMS.txt PRIVACY.txt; do
  cmp -s "$DATA/assets/legal/$file" "assets/legal/$file" || fail "the installed $file is not assets/legal/$file"
done
for package in libqt6core6 libqt6widgets6 libsqlite3-0 libcurl4 libssl3 libidn12 libgmp10 nlohmann-json3-dev; do
  grep -q "^  $package " "$DATA/assets/legal/THIRD-PARTY-NOTICES.txt" || fail "the notices leave out $package"
done

# The program reads its translations from the same folder below which it
# looks for assets/legal first (runtime::get_bundle_dir); the run below
# shows it takes that folder from the install tree, so the texts checked
# above are the ones About Kestrune shows.
#
# The programs run on a session bus of their own (dbus-run-session ends it
# with them): without one, libdbus would start a bus for the X server
# (dbus-launch, where installed) that outlives the program, and strace,
# which follows the program's children, would wait for it. The whole step
# is bounded, so a hang fails the check instead of outwaiting the CI.
step "installed program under a private X server"
RUNTIME="$WORK/runtime"
mkdir -p "$RUNTIME" "$WORK/user"
chmod 700 "$RUNTIME"
env -u DBUS_SESSION_BUS_ADDRESS HOME="$WORK/user" XDG_CONFIG_HOME="$WORK/user/.config" \
  XDG_DATA_HOME="$WORK/user/.local/share" XDG_CACHE_HOME="$WORK/user/.cache" XDG_RUNTIME_DIR="$RUNTIME" \
  LANG=de_DE.UTF-8 LANGUAGE= LC_ALL= QT_QPA_PLATFORM=xcb \
  timeout --kill-after=10 600 \
  xvfb-run -a -s "-screen 0 1600x900x24" dbus-run-session -- bash "$0" --run-installed "$ROOT" "$WORK" \
  || fail "the installed program did not pass under the private X server (status $?; 124 is the time limit)"
step "no session bus left behind"
# Twenty starts and stops without a bus, with a dconf database in the home so
# that the program asks gsettings too; then no dbus-launch or dbus-daemon may
# run with this home.
BUSLESS="$WORK/busless"
mkdir -p "$BUSLESS/runtime" "$BUSLESS/home/.config/dconf"
chmod 700 "$BUSLESS/runtime"
: >"$BUSLESS/home/.config/dconf/user"
env -u DBUS_SESSION_BUS_ADDRESS HOME="$BUSLESS/home" XDG_CONFIG_HOME="$BUSLESS/home/.config" \
  XDG_DATA_HOME="$BUSLESS/home/.local/share" XDG_CACHE_HOME="$BUSLESS/home/.cache" \
  XDG_RUNTIME_DIR="$BUSLESS/runtime" LANG=C.UTF-8 LANGUAGE= LC_ALL= QT_QPA_PLATFORM=xcb \
  timeout --kill-after=10 600 \
  xvfb-run -a -s "-screen 0 1600x900x24" bash "$0" --start-and-stop-installed "$ROOT" "$BUSLESS" 20 \
  || fail "the installed program did not start and stop twenty times (status $?; 124 is the time limit)"
left="$(buses_of_home "$BUSLESS/home")"
if [ -n "$left" ]; then
  echo "$left" >&2
  for pid in $(awk '{ print $1 }' <<<"$left"); do kill -KILL "$pid" 2>/dev/null || true; done
  fail "a session bus outlived the program"
fi
echo "-- package check: twenty starts and stops left no session bus behind"

echo "package check: passed"
