#!/usr/bin/env bash
# Builds and runs the tests, headless, stage by stage:
#   ./test.sh              every stage, in the order below
#   ./test.sh STAGE...     only the stages named (in the order below)
# Stages:
#   quick  GCC build, the unit tests and the process tests that need no window
#   e2e    the game in a window of its own virtual X server (same build)
#   asan   unit and replay tests under AddressSanitizer and UndefinedBehaviorSanitizer
#   fuzz   each libFuzzer target for 15 seconds (the asan stage's build)
#   tsan   the mixer against the audio thread under ThreadSanitizer
#   arm    both handheld variants cross-built, their tests under qemu-user
#   web    the browser build and its tests (scripts/web-test.sh)
# The first stage that fails stops the run; the time of each is printed. In
# a run of e2e with later stages, e2e runs beside them (build/e2e.log); in a
# run of web with arm, web runs beside arm (build/web.log).
set -euo pipefail
GYROTUBE_ROOT="$(cd "$(dirname "$0")" && pwd)"
. "$GYROTUBE_ROOT/scripts/setup.sh"

STAGES=(quick e2e asan fuzz tsan arm web)
[ $# -gt 0 ] || set -- "${STAGES[@]}"
declare -A wanted=()
for stage in "$@"; do
    case " ${STAGES[*]} " in
    *" $stage "*) wanted[$stage]=1 ;;
    *)
        echo "test.sh: no stage '$stage'; the stages: ${STAGES[*]}" >&2
        exit 2
        ;;
    esac
done

install_packages $GYROTUBE_BUILD_PACKAGES $GYROTUBE_TEST_PACKAGES
unset DISPLAY  # headless: tests that need a window start their own X server
jobs=$(nproc)
build="$GYROTUBE_ROOT/build"

# Work run in the background, each in a process group of its own: a run
# that stops early ends it.
background=()
trap 'for group in "${background[@]}"; do kill -- -"$group" 2>/dev/null || true; done' EXIT

# in_background LOG COMMAND...: runs the command in the background, its
# output in LOG and, once it ends, its own time in seconds in LOG.time; its
# process is BACKGROUND_PID.
in_background() {
    local log=$1
    shift
    setsid bash -c 'start=$SECONDS; status=0; "${@:2}" || status=$?; echo $((SECONDS - start)) >"$1.time"; exit $status' \
        _ "$log" "$@" >"$log" 2>&1 &
    BACKGROUND_PID=$!
    background+=("$BACKGROUND_PID")
}

# stage_done NAME START: the stage's time, kept for the summary.
TIMES=()
stage_done() {
    local seconds=$((SECONDS - $2))
    TIMES+=("$(printf '%-12s %d:%02d' "$1" $((seconds / 60)) $((seconds % 60)))")
}

# build_main: the GCC build every stage starts from (once a run).
built=
build_main() {
    [ -n "$built" ] && return 0
    echo "== GCC build"
    # Its programs are run and their reports read, not stepped through in a
    # debugger: line tables and function names (-g1) are what a backtrace
    # and valgrind need, and the game's own code compiles a quarter faster.
    configure "$build" -DGYROTUBE_WERROR=ON -DGYROTUBE_LINKER=gold -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
    cmake --build "$build"
    built=1
}

# checker_reports: the GCC build's checker reports and routes
# (build/checked-replays), which the sanitizer build plays and the ARM
# checker compares with; found again when the checker or the levels are
# newer.
checker_reports() {
    build_main
    local status="$build/checked-replays/default.status"
    if [ ! "$status" -nt "$build/bin/gyrotube-check" ] || [ ! "$status" -nt "$build/bin/levels/default.txt" ]; then
        (cd "$build" && ctest --output-on-failure -R '^process\.checker_reports$')
    fi
}

# The tests of the GCC build: quick and e2e. The windowed tests run one at a
# time in real time and leave the processors mostly idle: named with later
# stages, they run in the background beside those (their output in
# build/e2e.log, their result before the summary); otherwise in one ctest run
# with the quick tests, beside them.
e2e_pid=
e2e_log="$build/e2e.log"
checker=
later_stages="${wanted[asan]:-}${wanted[fuzz]:-}${wanted[tsan]:-}${wanted[arm]:-}${wanted[web]:-}"
if [ -n "${wanted[e2e]:-}" ] && [ -n "$later_stages" ]; then
    start=$SECONDS
    build_main
    stage_done build $start
    echo "== Windowed tests of the GCC build, in the background (build/e2e.log)"
    in_background "$e2e_log" ctest --test-dir "$build" --output-on-failure -L "e2e|window"
    e2e_pid=$BACKGROUND_PID
    if [ -n "${wanted[quick]:-}" ]; then
        start=$SECONDS
        echo "== Tests of the GCC build: unit process"
        (cd "$build" && ctest --output-on-failure -j"$jobs" -L 'unit|process' -LE window)
        stage_done quick $start
    fi
else
    labels=()
    [ -n "${wanted[quick]:-}" ] && labels+=(unit process)
    [ -n "${wanted[e2e]:-}" ] && labels+=(e2e window)
    if [ ${#labels[@]} -gt 0 ]; then
        start=$SECONDS
        build_main
        stage_done build $start
        start=$SECONDS
        regex=$(IFS='|'; echo "${labels[*]}")
        exclude=()
        [ -n "${wanted[e2e]:-}" ] || exclude=(-LE window)
        echo "== Tests of the GCC build: ${labels[*]}"
        (cd "$build" && ctest --output-on-failure -j"$jobs" -L "$regex" "${exclude[@]}")
        name=quick
        [ -n "${wanted[quick]:-}" ] || name=e2e
        [ -n "${wanted[quick]:-}" ] && [ -n "${wanted[e2e]:-}" ] && name="quick+e2e"
        stage_done "$name" $start
    fi
fi

if [ -n "${wanted[asan]:-}${wanted[fuzz]:-}" ]; then
    start=$SECONDS
    echo "== Clang build with AddressSanitizer and UndefinedBehaviorSanitizer"
    # The sanitizers' reports need line tables, no more: a tenth faster.
    CC=clang CXX=clang++ configure "$GYROTUBE_ROOT/build-asan" -DGYROTUBE_WERROR=ON \
        -DGYROTUBE_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug -DGYROTUBE_FUZZ=ON \
        -DGYROTUBE_LINKER=lld -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only
    cmake --build "$GYROTUBE_ROOT/build-asan"
    stage_done asan-build $start
fi

if [ -n "${wanted[asan]:-}" ]; then
    start=$SECONDS
    echo "== Unit and replay tests under AddressSanitizer and UndefinedBehaviorSanitizer"
    # The replay tests play the routes the GCC build's checker found instead
    # of searching them again at ASan's speed.
    checker_reports
    # The game's own exit leaves a few blocks inside SDL itself: not ours to mend.
    (cd "$GYROTUBE_ROOT/build-asan" && GYROTUBE_CHECKED_REPLAYS="$build/checked-replays" \
        LSAN_OPTIONS="suppressions=$GYROTUBE_ROOT/tests/lib/lsan-sdl.supp:print_suppressions=0" \
        ctest --output-on-failure -j"$jobs" -L 'unit|sanitized')
    stage_done asan $start
fi

if [ -n "${wanted[fuzz]:-}" ]; then
    start=$SECONDS
    echo "== Fuzzing, 15 seconds a target (scripts/fuzz.sh runs longer)"
    "$GYROTUBE_ROOT/scripts/fuzz.sh" "$GYROTUBE_ROOT/build-asan" 15
    stage_done fuzz $start
fi

if [ -n "${wanted[tsan]:-}" ]; then
    start=$SECONDS
    echo "== The mixer against the audio thread under ThreadSanitizer (Clang)"
    CC=clang CXX=clang++ configure "$GYROTUBE_ROOT/build-tsan" -DGYROTUBE_WERROR=ON \
        -DGYROTUBE_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug -DGYROTUBE_LINKER=lld \
        -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only
    cmake --build "$GYROTUBE_ROOT/build-tsan" --target audio_thread_test
    (cd "$GYROTUBE_ROOT/build-tsan" && ctest --output-on-failure -R '^AudioThread\.')
    stage_done tsan $start
fi

# The browser stage (scripts/web-test.sh; its page finds its route with the
# GCC build's checker). Its browser checks run in real time and leave the
# processors partly idle: named with the ARM stage, it runs beside that (its
# output in build/web.log, its result before the summary).
web_pid=
web_log="$build/web.log"
if [ -n "${wanted[web]:-}" ] && [ -n "${wanted[arm]:-}" ]; then
    build_main
    echo "== The browser build and its tests, in the background (build/web.log)"
    in_background "$web_log" env GYROTUBE_CHECK="$build/bin/gyrotube-check" GYROTUBE_HOST_BUILD="$build" bash "$GYROTUBE_ROOT/scripts/web-test.sh"
    web_pid=$BACKGROUND_PID
fi

if [ -n "${wanted[arm]:-}" ]; then
    start=$SECONDS
    echo "== ARM: both variants cross-built for armel, their tests under qemu-user"
    checker_reports  # the x86 build and report the ARM tests compare with
    arm="$GYROTUBE_ROOT/build-arm"
    # The sysroots and apt's downloads are the same for every clone: made
    # once per machine.
    sysroots=$(gyrotube_cache)
    sysroots=${sysroots:+$sysroots/armel}
    sysroots=${sysroots:-$arm}
    shared_step "$sysroots.lock" "$GYROTUBE_ROOT/scripts/armel-sysroot.sh" \
        --cache "$sysroots/apt" "$sysroots/sysroot-desktop"
    shared_step "$sysroots.lock" "$GYROTUBE_ROOT/scripts/armel-sysroot.sh" --console \
        --cache "$sysroots/apt" "$sysroots/sysroot-console"
    # The ARM builds here are run, never debugged: without debug information
    # (the same code) they compile about a quarter faster.
    arm_build() {
        local variant=$1 console=OFF
        [ "$variant" = console ] && console=ON
        configure "$arm/$variant" -DCMAKE_TOOLCHAIN_FILE="$GYROTUBE_ROOT/cmake/armel-toolchain.cmake" \
            -DGYROTUBE_SYSROOT="$sysroots/sysroot-$variant" -DGYROTUBE_CONSOLE=$console -DGYROTUBE_WERROR=ON \
            -DGYROTUBE_REFERENCE_BIN_DIR="$build/bin" -DGYROTUBE_HOST_BUILD="$build" \
            -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DGYROTUBE_LINKER=gold
        cmake --build "$arm/$variant"
    }
    arm_build desktop
    # The emulated checker is the stage's longest work, on one core: it runs
    # while the desktop variant's tests run, the console variant builds and
    # the later stages run; its result comes before the summary.
    in_background "$arm/checker.log" ctest --test-dir "$arm/desktop" --output-on-failure -R '^arm\.checker$'
    checker=$BACKGROUND_PID
    (cd "$arm/desktop" && ctest --output-on-failure -j"$jobs" -L 'unit|arm' -E '^arm\.checker$')
    arm_build console
    (cd "$arm/console" && ctest --output-on-failure -j"$jobs" -L 'unit|arm')
    stage_done arm $start
fi

if [ -n "${wanted[web]:-}" ] && [ -z "$web_pid" ]; then
    start=$SECONDS
    echo "== The browser build and its tests"
    build_main
    GYROTUBE_CHECK="$build/bin/gyrotube-check" GYROTUBE_HOST_BUILD="$build" bash "$GYROTUBE_ROOT/scripts/web-test.sh"
    stage_done web $start
fi

# finish_background TITLE PID LOG NAME: the result of work run in the
# background, its time kept as NAME; its log in full when it failed, which
# ends the run.
finish_background() {
    echo "== $1 (run in the background)"
    local status=0
    wait "$2" || status=$?
    if [ "$status" -ne 0 ]; then
        cat "$3"
        exit "$status"
    fi
    tail -n 4 "$3"
    # Its own time, not the wait for the stages it ran beside.
    local seconds
    seconds=$(cat "$3.time")
    TIMES+=("$(printf '%-12s %d:%02d (beside the stages above)' "$4" $((seconds / 60)) $((seconds % 60)))")
}
[ -z "$checker" ] || finish_background "The ARM checker" "$checker" "$arm/checker.log" arm-checker
[ -z "$web_pid" ] || finish_background "The browser build and its tests" "$web_pid" "$web_log" web
[ -z "$e2e_pid" ] || finish_background "Windowed tests of the GCC build" "$e2e_pid" "$e2e_log" e2e

echo "== All tests passed; minutes:seconds a stage:"
printf '   %s\n' "${TIMES[@]}"
