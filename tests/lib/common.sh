# Helpers for the shell tests that run the real binaries (tests/process and
# tests/e2e): a private work folder and copy of the game folder, waits on
# processes and log lines, a virtual X server, screenshots and pixel reads.
# Source it; the first argument of the test script is the folder that holds
# the built game.

set -u
GAME_DIR=$(cd "$1" && pwd)
TEST_NAME=$(basename "$0" _test.sh)
WORK=$(mktemp -d "/tmp/gyrotube-$(basename "$(dirname "$0")")-XXXXXX")
PIDS=()
FAILURES=0
SHOTS="${GYROTUBE_SHOTS:-$GAME_DIR/../screenshots}"
mkdir -p "$SHOTS"
# The player's own data folder, where the game keeps the best times of its
# own level sets, lies in the work folder: no test touches the real home's.
export XDG_DATA_HOME="$WORK/player"
export XDG_CONFIG_HOME="$WORK/config"  # F11's choice is remembered there
PLAYER_DATA="$XDG_DATA_HOME/gyrotube"
rm -f "$SHOTS/$TEST_NAME"-*.png "$SHOTS/$TEST_NAME"-*.bmp  # only this run's screens are left to look at

cleanup() {
    local i
    # Newest first: a game before the X server it runs on.
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
        kill "${PIDS[i]}" 2>/dev/null
        wait "${PIDS[i]}" 2>/dev/null
    done
    # GYROTUBE_KEEP=1 keeps the work folder, the game and its logs, for a look.
    if [ -n "${GYROTUBE_KEEP:-}${GYROTUBE_E2E_KEEP:-}" ]; then echo "kept $WORK" >&2; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    FAILURES=$((FAILURES + 1))
}

# finish: the verdict; on failure the last game's output (OUT and ERR, when
# the test names them) goes with it.
finish() {
    if [ "$FAILURES" -ne 0 ]; then
        if [ -n "${OUT:-}" ]; then
            echo "--- standard output of the last game:" >&2
            tail -n 40 "$OUT" >&2
            echo "--- standard error:" >&2
            cat "$ERR" >&2
        fi
        echo "$FAILURES check(s) failed" >&2
        compgen -G "$SHOTS/$TEST_NAME-*.png" >/dev/null && echo "screenshots in $SHOTS/$TEST_NAME-*.png" >&2
        exit 1
    fi
    echo "all checks passed"
    exit 0
}

# copy_game: a fresh private copy of the game folder in $GAME, so best-times
# files and fixtures never touch the build or another test.
GAME="$WORK/game"
copy_game() {
    rm -rf "$GAME"
    mkdir -p "$GAME"
    cp -r "$GAME_DIR/gyrotube" "$GAME_DIR/data" "$GAME_DIR/levels" "$GAME/"
}

# install_game PREFIX: installs the built game as a player would get it
# (cmake --install of the build that holds the game folder).
install_game() {
    cmake --install "$GAME_DIR/.." --prefix "$1" >"$WORK/install.log" 2>&1 ||
        { fail "cmake --install failed: $(tail -n 5 "$WORK/install.log")"; finish; }
}

# The checker's reports and routes for the shipped level sets, written once
# by tests/process/checker_reports_fixture.sh for the tests that read them.
CHECKED="${GYROTUBE_CHECKED_REPLAYS:-$GAME_DIR/../checked-replays}"

# --- Processes and their output ---------------------------------------------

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

# headless_game OUT ERR LINE COMMAND...: the game with no window and no sound
# card, its output in OUT and ERR; once LINE is logged and the main loop has
# run its first update (the frame after it saved, by --shot given after the
# command's words), SIGINT ends it as a closed window would. Sets STATUS.
# Each wait lasts up to HEADLESS_WAIT seconds (default 20; longer for a game
# run under valgrind).
HEADLESS_GAMES=0
headless_game() {
    local out=$1 err=$2 line=$3 game seconds=${HEADLESS_WAIT:-20} i
    shift 3
    HEADLESS_GAMES=$((HEADLESS_GAMES + 1))
    local looping="$WORK/headless-loop.$HEADLESS_GAMES.bmp"
    # (A script's background jobs start with SIGINT ignored; give it back.)
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy env --default-signal=INT "$@" --shot "1:$looping" >"$out" 2>"$err" &
    game=$!
    PIDS+=($game)
    wait_for_line "$out" "$line" "$seconds"
    for ((i = 0; i < seconds * 10; i++)); do
        [ -e "$looping" ] && break
        kill -0 $game 2>/dev/null || break
        sleep 0.1
    done
    [ -e "$looping" ] || fail "the game never ran its main loop (no frame after its first update)"
    kill -INT $game
    wait_exit $game "$seconds"
}

# expect_line FILE LINE: the file holds the line whole.
expect_line() {
    grep -qxF -- "$2" "$1" || fail "$(basename "$1") lacks the line: $2"
}

# expect_no_line FILE LINE...: none of the lines appears whole.
expect_no_line() {
    local file=$1 line
    shift
    for line in "$@"; do
        grep -qxF -- "$line" "$file" && fail "$(basename "$file") has the line: $line"
    done
}

# expect_order FILE LINE...: the lines appear, whole, in this order.
expect_order() {
    local file=$1
    shift
    local previous=0 line number
    for line in "$@"; do
        number=$(grep -nxF -- "$line" "$file" | head -n 1 | cut -d: -f1)
        if [ -z "$number" ]; then
            fail "$(basename "$file") lacks the line: $line"
        elif [ "$number" -le "$previous" ]; then
            fail "$(basename "$file") has '$line' out of order"
        else
            previous=$number
        fi
    done
}

# --- The virtual screen -----------------------------------------------------

# start_x [WIDTHxHEIGHT]: a virtual screen of its own, by default 320x240
# where the full-screen game is pixel-exact. The server takes a display
# number that is free (-displayfd) and names it once it listens, so keys never
# go to someone else's game. It never resets (-noreset): by default a server
# resets when its last client leaves, and a client that comes meanwhile (a
# game whose library looked at the display a moment before opening it, the
# next screenshot) may find no server to talk to. Sets DISPLAY and X_PID;
# ends the test when no server starts.
X_STARTS=0
start_x() {
    local size=${1:-${X_SIZE:-320x240}} named i
    X_SIZE=$size  # restart_x keeps it
    X_STARTS=$((X_STARTS + 1))
    named="$WORK/display.$X_STARTS"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$named" >/dev/null 2>&1 &
    X_PID=$!
    PIDS+=($X_PID)
    for ((i = 0; i < 300; i++)); do
        if grep -qx '[0-9][0-9]*' "$named" 2>/dev/null; then
            export DISPLAY=":$(cat "$named")"
            return 0
        fi
        kill -0 "$X_PID" 2>/dev/null || break
        sleep 0.1
    done
    fail "no virtual X server could be started"
    finish
}

# restart_x: a new virtual X server for the next game. A game started on the
# server that a game just left sometimes never got its window on the screen.
restart_x() {
    kill "$X_PID" 2>/dev/null
    wait "$X_PID" 2>/dev/null
    start_x
}

# shot_path NAME: the screenshot NAME, the game's own BMP (--shot) or a PNG.
shot_path() {
    if [ -e "$SHOTS/$TEST_NAME-$1.bmp" ]; then echo "$SHOTS/$TEST_NAME-$1.bmp"; else echo "$SHOTS/$TEST_NAME-$1.png"; fi
}

# shot NAME: the whole virtual screen, kept as <screenshots>/<test>-NAME.png.
shot() {
    "$GAME_DIR/screen_grab" "$(shot_path "$1")"
}

# pixel NAME X Y: "r g b" of a screenshot pixel, 8 bits a channel.
pixel() {
    convert "$(shot_path "$1")" -format '%[fx:int(255*p{'"$2,$3"'}.r)] %[fx:int(255*p{'"$2,$3"'}.g)] %[fx:int(255*p{'"$2,$3"'}.b)]' info:
}
