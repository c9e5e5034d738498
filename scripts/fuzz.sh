#!/usr/bin/env bash
# Runs the libFuzzer targets of a build made with -DGYROTUBE_FUZZ=ON (Clang,
# with AddressSanitizer and UndefinedBehaviorSanitizer):
#
#   scripts/fuzz.sh BUILD_DIR SECONDS [TARGET...]
#
# each target (default: all, e.g. level_set_fuzz) for SECONDS, as many at
# once as there are cores (GYROTUBE_FUZZ_JOBS sets another number), from the
# build's seed corpora; what a target learns is kept in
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
jobs=${GYROTUBE_FUZZ_JOBS:-$(nproc)}

# fuzz TARGET: one target for SECONDS; its log in fuzz-artifacts/NAME.log.
fuzz() {
    local name=${1%_fuzz}
    local corpus="$build/fuzz-corpus/$name"
    mkdir -p "$corpus"
    # rss_limit: the pictures a target decodes are bounded well below it.
    "$build/bin/$1" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 \
        -artifact_prefix="$build/fuzz-artifacts/$name-" "$corpus" "$build/fuzz-seeds/$name" \
        >"$build/fuzz-artifacts/$name.log" 2>&1
}

# Each target is a single process: the cores share the targets, and the
# results are reported in the targets' order once all have ended.
pids=()
for target in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    fuzz "$target" &
    pids+=($!)
done
status=0
total=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    wait "${pids[$i]}"
    result=$?
    log="$build/fuzz-artifacts/${target%_fuzz}.log"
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
