#!/usr/bin/env bash
# Runs every test program of a built tree whole, in shuffled order and twice
# over, to show that no case leans on the state another one left behind.
# Usage: scripts/test-shuffled.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
export QT_QPA_PLATFORM=offscreen
LOG_DIR="$(mktemp -d)"

run_one() {
  local program="$1" log="$2/$(basename "$1").log"
  if "$program" --gtest_brief=1 --gtest_shuffle --gtest_repeat=2 >"$log" 2>&1; then
    echo "passed $(basename "$program")"
  else
    echo "FAILED $(basename "$program") (seed and cases in $log)"
  fi
}
export -f run_one

find "$BUILD_DIR/tests" -maxdepth 1 -type f -executable -name '*_test_*' | sort |
  xargs -P "$(nproc)" -I{} bash -c 'run_one "$1" "$2"' _ {} "$LOG_DIR" | tee "$LOG_DIR/summary"
failed=$(grep -c '^FAILED' "$LOG_DIR/summary" || true)
passed=$(grep -c '^passed' "$LOG_DIR/summary" || true)
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
