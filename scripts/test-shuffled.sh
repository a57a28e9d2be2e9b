#!/usr/bin/env bash
# Runs every test program of a built tree once more, whole and with its
# cases in shuffled order, to show that no case leans on the state another
# one left behind. All programs take the same seed, printed first; a
# failure is replayed with
#   GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=<seed> <build folder>/tests/<program>
# and the whole pass with GTEST_RANDOM_SEED=<seed> scripts/test-shuffled.sh.
# As under CTest, the programs run from <build folder>/tests, several at a
# time, and the X11 programs one at a time with nothing beside them.
#
# Usage: scripts/test-shuffled.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="$(cd "${1:-build}" && pwd)"
JOBS="${KESTRUNE_JOBS:-$(nproc)}"
# Google Test takes seeds from 1 to 99999.
SEED="${GTEST_RANDOM_SEED:-$(( (RANDOM * 32768 + RANDOM) % 99999 + 1 ))}"
export QT_QPA_PLATFORM=offscreen
LOG_DIR="$(mktemp -d)"
trap 'rm -rf "$LOG_DIR"' EXIT

# The test programs CTest knows, so a program left over from an older tree
# is not run.
mapfile -t programs < <(ctest --test-dir "$BUILD_DIR" -N | sed -n 's/^ *Test *#[0-9]*: //p' |
  while read -r name; do [ -x "$BUILD_DIR/tests/$name" ] && echo "$name"; done)
if [ "${#programs[@]}" -eq 0 ]; then
  echo "no test program in $BUILD_DIR" >&2
  exit 1
fi

run_one() {
  local name="$1"
  if (cd "$BUILD_DIR/tests" && timeout 600 "./$name" --gtest_shuffle --gtest_random_seed="$SEED" --gtest_brief=1) \
      >"$LOG_DIR/$name.log" 2>&1; then
    echo "passed $name"
  else
    echo "FAILED $name"
  fi
}
export -f run_one
export BUILD_DIR SEED LOG_DIR

echo "Shuffled pass of ${#programs[@]} test programs, seed $SEED"
printf '%s\n' "${programs[@]}" | { grep -v '^x11_' || true; } |
  xargs -P "$JOBS" -I{} bash -c 'run_one "$1"' _ {} | tee "$LOG_DIR/summary"
printf '%s\n' "${programs[@]}" | { grep '^x11_' || true; } |
  xargs -P 1 -I{} bash -c 'run_one "$1"' _ {} | tee -a "$LOG_DIR/summary"

failed=$(grep -c '^FAILED' "$LOG_DIR/summary" || true)
passed=$(grep -c '^passed' "$LOG_DIR/summary" || true)
for name in $(sed -n 's/^FAILED //p' "$LOG_DIR/summary"); do
  echo "---- $name, seed $SEED (replay: GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$SEED $BUILD_DIR/tests/$name)"
  grep -E -B20 '^\[  FAILED  \]' "$LOG_DIR/$name.log" | head -200 || tail -50 "$LOG_DIR/$name.log"
done
echo "shuffled: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
