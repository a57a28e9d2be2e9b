#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Kestrune with its tests, and runs
# the whole test suite under CTest, one process per test program with its
# cases in a shuffled order whose seed it prints; then builds the Debian
# package and checks what it installs (scripts/check-package.sh).
#
#   scripts/test.sh             the normal build in build/ (or $KESTRUNE_BUILD_DIR)
#   scripts/test.sh --sanitize  AddressSanitizer and UndefinedBehaviorSanitizer
#                               in build-sanitize/, tests only (no benchmarks)
#
# Either way the run fails when the tests left anything behind in the checkout.
set -euo pipefail
cd "$(dirname "$0")/.."

SANITIZE=0
for arg in "$@"; do
  case "$arg" in
    --sanitize) SANITIZE=1 ;;
    *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh

JOBS="${KESTRUNE_JOBS:-$(nproc)}"
# A test group compiles as one unit of up to about 3 GB (5 GB with the
# sanitizers); more of them at once than the memory holds stall the machine
# or meet the out-of-memory killer, so the build takes fewer jobs there.
PER_JOB_KB=$(( (SANITIZE ? 5 : 3) * 1024 * 1024 ))
MEM_JOBS=$(( $(awk '/^MemTotal:/ { print $2 }' /proc/meminfo) / PER_JOB_KB ))
[ "$MEM_JOBS" -ge 1 ] || MEM_JOBS=1
BUILD_JOBS="${KESTRUNE_JOBS:-$(( $(nproc) < MEM_JOBS ? $(nproc) : MEM_JOBS ))}"

# What the checkout holds before the run, ignored files included (a developer's
# own logs/ folder may be there already); the build folders are ours to fill.
checkout_state() {
  git status --porcelain --ignored --untracked-files=all 2>/dev/null \
    | grep -v -E '^(!!|\?\?) (build[^/]*|\.cache)/' || true
  if [ -d logs ]; then find logs -type f -printf '%p %s %T@\n' | sort; fi
}
BEFORE="$(checkout_state)"

if [ "$SANITIZE" = 1 ]; then
  BUILD_DIR="${KESTRUNE_BUILD_DIR:-build-sanitize}"
  SAN_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer"
  # GCC 12's flow analysis, changed by the sanitizers' checks, takes the
  # empty optional texts of an item moved into a list for unread ones; the
  # plain build keeps that warning as an error, and this build checks at
  # run time what it guesses at.
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTRUNE_BUILD_BENCH=OFF -DKESTRUNE_DEBUG_INFO=compressed \
    -DCMAKE_CXX_FLAGS="$SAN_FLAGS -Wno-maybe-uninitialized" \
    -DCMAKE_EXE_LINKER_FLAGS="$SAN_FLAGS" \
    -DCMAKE_SHARED_LINKER_FLAGS="$SAN_FLAGS"
  SUPPRESSIONS="$PWD/tests/sanitizer"
  export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:detect_leaks=1:detect_stack_use_after_return=0:strict_string_checks=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$SUPPRESSIONS/ubsan.supp"
  export LSAN_OPTIONS="suppressions=$SUPPRESSIONS/lsan.supp:print_suppressions=0"
else
  BUILD_DIR="${KESTRUNE_BUILD_DIR:-build}"
  # The tests need no benchmark: a run builds them only when asked to
  # (KESTRUNE_BUILD_BENCH=ON), which keeps a two-core machine's run short.
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTRUNE_BUILD_BENCH="${KESTRUNE_BUILD_BENCH:-OFF}"
fi
cmake --build "$BUILD_DIR" --parallel "$BUILD_JOBS"

export QT_QPA_PLATFORM=offscreen
status=0
# Each program's cases run in an order shuffled under one seed, so no case
# may lean on what an earlier one left (one pass: a second in the written
# order would double the time on two cores for little).
SEED="${GTEST_RANDOM_SEED:-$(( (RANDOM * 32768 + RANDOM) % 99999 + 1 ))}"
echo "Cases shuffled with seed $SEED (replay: GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$SEED $BUILD_DIR/tests/<program>)"
GTEST_SHUFFLE=1 GTEST_RANDOM_SEED="$SEED" \
  ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$JOBS" --timeout 600 || status=$?

# The packaged Release program, installed and packaged as a user gets it
# (the program only, in build-package/; the tests above need no second
# build). Not with the sanitizers: that run checks the tests alone.
if [ "$SANITIZE" = 0 ]; then
  bash scripts/check-package.sh || status=1
fi

AFTER="$(checkout_state)"
if [ "$BEFORE" != "$AFTER" ]; then
  echo "The test run changed the checkout:" >&2
  diff <(printf '%s\n' "$BEFORE") <(printf '%s\n' "$AFTER") >&2 || true
  status=1
fi
exit "$status"
