#!/usr/bin/env bash
# Runs the libFuzzer targets of a build made with -DGYROTUBE_FUZZ=ON (Clang,
# with AddressSanitizer and UndefinedBehaviorSanitizer):
#
#   scripts/fuzz.sh BUILD_DIR SECONDS [TARGET...]
#
# each target (default: all, e.g. level_set_fuzz) for SECONDS, one after the
# other, from the build's seed corpora; what a target learns is kept in
# BUILD_DIR/fuzz-corpus/NAME for the next run. ./test.sh runs it briefly;
# run it by hand for longer, e.g. scripts/fuzz.sh build-asan 600. A crashing
# input is left in BUILD_DIR/fuzz-artifacts and the status is 1. The last
# line gives the executions of all targets.
set -uo pipefail
build=$(cd "$1" && pwd)
seconds=$2
shift 2
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for binary in "$build"/bin/*_fuzz; do targets+=("$(basename "$binary")"); done
fi
mkdir -p "$build/fuzz-artifacts"
status=0
total=0
for target in "${targets[@]}"; do
    name=${target%_fuzz}
    corpus="$build/fuzz-corpus/$name"
    mkdir -p "$corpus"
    log="$build/fuzz-artifacts/$name.log"
    # rss_limit: the pictures a target decodes are bounded well below it.
    "$build/bin/$target" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 \
        -artifact_prefix="$build/fuzz-artifacts/$name-" "$corpus" "$build/fuzz-seeds/$name" >"$log" 2>&1
    result=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    total=$((total + ${runs:-0}))
    if [ $result -ne 0 ]; then
        echo "$target: FAILED (status $result), see $log:" >&2
        grep -m 5 -E 'ERROR|SUMMARY|runtime error' "$log" >&2
        status=1
    else
        echo "$target: ${runs:-0} executions in ${seconds}s, no fault"
    fi
done
echo "fuzzing: $total executions in all"
exit $status
