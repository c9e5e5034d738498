# Helpers for the process tests: a private copy of the game folder, a virtual
# X server, screenshots and pixel reads. Source it; the first argument of the
# test script is the folder that holds the built game.

set -u
GAME_DIR=$(cd "$1" && pwd)
WORK=$(mktemp -d /tmp/gyrotube-process-XXXXXX)
PIDS=()
FAILURES=0

cleanup() {
    for pid in "${PIDS[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    FAILURES=$((FAILURES + 1))
}

finish() {
    if [ "$FAILURES" -ne 0 ]; then
        echo "$FAILURES check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}

# copy_game: a private copy of the game folder in $WORK/game, so best-times
# files and fixtures never touch the build.
copy_game() {
    mkdir -p "$WORK/game"
    cp -r "$GAME_DIR/gyrotube" "$GAME_DIR/data" "$GAME_DIR/levels" "$WORK/game/"
}

# expect_in FILE TEXT: the file holds the text as a whole line.
expect_line() {
    grep -qxF -- "$2" "$1" || fail "$1 lacks the line: $2"
}

# expect_order FILE LINE...: the lines appear in this order.
expect_order() {
    local file=$1
    shift
    local previous=0 line number
    for line in "$@"; do
        number=$(grep -nxF -- "$line" "$file" | head -n 1 | cut -d: -f1)
        if [ -z "$number" ]; then
            fail "$file lacks the line: $line"
        elif [ "$number" -le "$previous" ]; then
            fail "$file has '$line' out of order"
        else
            previous=$number
        fi
    done
}

# wait_for_line FILE TEXT SECONDS
wait_for_line() {
    local i
    for ((i = 0; i < $3 * 10; i++)); do
        grep -qF -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "timed out waiting for '$2' in $1"
    return 1
}

# wait_exit PID SECONDS: waits for the process, sets STATUS (124 on timeout).
wait_exit() {
    local i
    for ((i = 0; i < $2 * 10; i++)); do
        if ! kill -0 "$1" 2>/dev/null; then
            wait "$1"
            STATUS=$?
            return 0
        fi
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    STATUS=124
}

# start_x DISPLAY_NUMBER: a 320x240 virtual screen, where the full-screen game
# is pixel-exact.
start_x() {
    export DISPLAY=":$1"
    Xvfb "$DISPLAY" -screen 0 320x240x24 -nolisten tcp >/dev/null 2>&1 &
    PIDS+=($!)
    local i
    for ((i = 0; i < 100; i++)); do
        [ -e "/tmp/.X11-unix/X$1" ] && return 0
        sleep 0.1
    done
    fail "Xvfb $DISPLAY did not start"
    return 1
}

# shot NAME: a screenshot of the whole virtual screen into $SHOTS/NAME.png.
SHOTS="${GYROTUBE_SHOTS:-$GAME_DIR/../screenshots}"
mkdir -p "$SHOTS"
shot() {
    import -window root "$SHOTS/$1.png"
}

# pixel NAME X Y: "r g b" of a screenshot pixel, 8 bits a channel.
pixel() {
    convert "$SHOTS/$1.png" -format '%[fx:int(255*p{'"$2,$3"'}.r)] %[fx:int(255*p{'"$2,$3"'}.g)] %[fx:int(255*p{'"$2,$3"'}.b)]' info:
}
