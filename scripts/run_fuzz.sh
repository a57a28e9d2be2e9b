#!/bin/sh
# Bounded libFuzzer runs of the readers of outside files; never part of CI.
#
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
#         -DCMAKE_CXX_COMPILER=clang++ -DKESTRUNE_FUZZ=ON \
#         -DKESTRUNE_BUILD_TESTS=OFF -DKESTRUNE_BUILD_BENCH=OFF -DKESTRUNE_DEBUG_INFO=compressed
#   cmake --build build-fuzz --target fuzz_import_analysis fuzz_backup_restore fuzz_untrusted_targets fuzz_smart_rule \
#         fuzz_update_manifest fuzz_update_signature fuzz_download_name fuzz_zip_reader
#   scripts/run_fuzz.sh [seconds per target, default 300] [build folder, default build-fuzz]
#
# Each target starts from its seeds in fuzz/seeds/<name> and keeps what it
# finds in build-fuzz/corpus/<name>; a crash is written to
# build-fuzz/findings/<name>/ and ends that target's run with a failure.
set -eu
seconds=${1:-300}
build=${2:-build-fuzz}
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
for name in import_analysis backup_restore untrusted_targets smart_rule update_manifest update_signature download_name zip_reader; do
    corpus="$build/corpus/$name"
    findings="$build/findings/$name"
    mkdir -p "$corpus" "$findings"
    echo "== fuzz_$name for ${seconds}s"
    # 2 MiB inputs at most: enough for the reader's nesting and shape checks.
    if ! ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len=2097152 -timeout=30 -rss_limit_mb=4096 \
        -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "$root/fuzz/seeds/$name"; then
        status=1
    fi
done
exit $status
