# Helpers for the end-to-end tests: the real game in its own virtual X server,
# played with key presses, read back from screenshots, its sound captured by
# SDL's disk driver. Source it; the first argument of the test script is the
# folder that holds the built game (and screen_probe beside it).
#
# Every wait polls for what the player would see or for a log line, with
# generous limits: a loaded machine skips frames, and the game keeps its
# 37 fps clock by advancing several frame periods at once. A test that races
# live with keys starts the game with --no-stall-pause, so that a pass of
# over a quarter of a second (a stall, to the game) does not pause its race.

. "$(dirname "${BASH_SOURCE[0]}")/../../lib/common.sh"
PROBE="$GAME_DIR/screen_probe"

# The game's own sheets, read from the build (a test may damage its copy).
FONT="$GAME_DIR/data/font.png"
NUMBERS=("$GAME_DIR/data/numbers.png" 18 20 48)
SPLASH=("$GAME_DIR/data/splash.png" 320 64 0)
THROTTLER=("$GAME_DIR/data/throttler.png" 160 50 0)
CENTRE=65535

# Splash frames.
BANNER_TITLE=0
BANNER_GAME_OVER=1
BANNER_LEVEL_COMPLETE=2
BANNER_CRASHED=3
BANNER_PAUSED=4

# make_map FILE RINGS [FLOOR_RINGS]: a level map picture in the game folder,
# all floor, or floor only on rings 0 to FLOOR_RINGS - 1 (ring 0 is the
# bottom row).
make_map() {
    local rings=$2 floor=${3:-$2}
    if [ "$floor" -ge "$rings" ]; then
        convert -size "32x$rings" xc:white "PNG24:$GAME/$1"
    else
        convert -size "32x$rings" xc:white -fill black \
            -draw "rectangle 0,0 31,$((rings - 1 - floor))" "PNG24:$GAME/$1"
    fi
}

# start_game [ARG...]: the game in its folder, in the window, its sound
# written to $SOUND (or played through SDL's driver $AUDIO_DRIVER when that is
# set), with the frames asked for by shot_at. Sets GAME_PID, OUT, ERR, SOUND;
# each start gets new files.
RUNS=0
SHOTS_ASKED=()
start_game() {
    RUNS=$((RUNS + 1))
    OUT="$WORK/out.$RUNS"
    ERR="$WORK/err.$RUNS"
    SOUND="$WORK/sound.$RUNS.raw"
    # A script's background jobs start with SIGINT ignored; the game gets it back.
    (cd "$GAME" && exec env --default-signal=INT SDL_AUDIODRIVER="${AUDIO_DRIVER:-disk}" SDL_DISKAUDIOFILE="$SOUND" \
        ./gyrotube "${SHOTS_ASKED[@]}" "$@" >"$OUT" 2>"$ERR") &
    GAME_PID=$!
    PIDS+=($GAME_PID)
    SHOTS_ASKED=()
}

# --- Replays and the game's own frames ----------------------------------------
# A replay drives the game update by update, the same on any machine, and
# the game saves the frame after a given update (--shot): what a test sees
# does not depend on how fast the machine is.

# shot_at NAME UPDATE: the next game started saves the frame after update
# UPDATE (counted from its start) as the screenshot NAME.
shot_at() { SHOTS_ASKED+=(--shot "$2:$SHOTS/$TEST_NAME-$1.bmp"); }

# wait_shot NAME SECONDS: until the game has saved the screenshot NAME; fails
# the test when it never comes or the game ends without it.
wait_shot() {
    local i
    for ((i = 0; i < $2 * 10; i++)); do
        [ -e "$SHOTS/$TEST_NAME-$1.bmp" ] && return 0
        kill -0 "$GAME_PID" 2>/dev/null || break
        sleep 0.1
    done
    [ -e "$SHOTS/$TEST_NAME-$1.bmp" ] && return 0
    fail "the game never saved the frame $TEST_NAME-$1.bmp"
    return 1
}

# map_fingerprint MAP: the fingerprint a replay gives the map picture MAP (in
# the game folder): 64-bit FNV-1a over the ring count and each ring's mask
# from the bottom row up, bit t set when column t is floor (a channel of
# 0x80 or more), each value as 4 bytes, least significant first.
map_fingerprint() {
    local rings h=$((0xcbf29ce484222325)) value shift
    mapfile -t rings < <(convert "$GAME/$1" -depth 8 rgb:- | od -An -v -t u1 -w96 | awk '
        { m = 0; for (t = 0; t < 32; t++) if ($(3*t+1) >= 128 || $(3*t+2) >= 128 || $(3*t+3) >= 128) m += 2 ^ t
          printf "%.0f\n", m }' | tac)
    for value in ${#rings[@]} "${rings[@]}"; do
        for shift in 0 8 16 24; do
            h=$(((h ^ ((value >> shift) & 255)) * 1099511628211))
        done
    done
    printf '%016x\n' "$h"
}

# replay_head SET START [LEVEL BEST MAP]...: the head of a replay of the level
# set SET (as the game is given it) from START ("title" or a level number),
# with a line for each level it rides: its number, its best time in
# centiseconds and its map picture. The updates and "end" follow
# (docs/formats.md).
replay_head() {
    printf 'gyrotube replay 1\nset %s\n' "$1"
    if [ "$2" = title ]; then echo "start title"; else echo "start level $2"; fi
    shift 2
    while [ $# -ge 3 ]; do
        echo "level $1 best $2 map $(map_fingerprint "$3")"
        shift 3
    done
}

# Control flags of a replay's updates.
UP=01
UP_A=11
PAUSE=20
UP_PAUSE=21
NO_BEST=599999  # the best time of a level with none: 99:59.99

# quit_game: Escape, the player's quit; the game must end with status 0.
quit_game() {
    xdotool key Escape
    wait_exit "$GAME_PID" 30
    [ "$STATUS" -eq 0 ] || fail "Escape: exit status $STATUS, expected 0"
}

# game_errors: the game's standard error without SDL's notice that the disk
# audio driver is in use.
game_errors() {
    grep -v -e '^CRITICAL: You are using the SDL disk i/o audio driver!$' \
        -e '^CRITICAL:  Writing to file \[.*\]\.$' "$ERR"
}

# --- The screen -------------------------------------------------------------

# Checks on a screenshot, each true when it is shown:
#   has_text NAME TEXT X Y        a line of the font
#   has_banner NAME FRAME         a frame of the splash sheet, centred at y 56
#   has_gauge NAME FRAME          a whole picture of the throttle gauge
#   has_colour NAME X Y W H R G B a rectangle of one colour
has_text() { "$PROBE" "$(shot_path "$1")" text "$FONT" "$2" "$3" "$4" 2>/dev/null; }
has_banner() {
    "$PROBE" "$(shot_path "$1")" sprite "${SPLASH[@]}" "$2" "$CENTRE" 56 2>/dev/null
}
has_gauge() { "$PROBE" "$(shot_path "$1")" sprite "${THROTTLER[@]}" "$2" 157 187 2>/dev/null; }
has_colour() { "$PROBE" "$(shot_path "$1")" colour "$2" "$3" "$4" "$5" "$6" "$7" "$8" 2>/dev/null; }
has_title() { has_banner "$1" "$BANNER_TITLE" && has_text "$1" "Press [A] or [B] to start" 10 214; }

# race_time NAME: the race time drawn with the numbers sheet at (10, 10), as
# text ("0:04;27"); empty and false when none is shown.
race_time() {
    "$PROBE" "$(shot_path "$1")" read "${NUMBERS[@]}" "0123456789:;" 10 10 2>/dev/null |
        grep -xE '[0-9]+:[0-9]{2};[0-9]{2}'
}
has_race_time() { race_time "$1" >/dev/null; }

# centiseconds TIME: "m:ss;cc" or "m:ss.cc" as centiseconds.
centiseconds() {
    local m=${1%%:*} rest=${1#*:}
    local s=${rest:0:2} c=${rest:3:2}
    echo $(((10#$m * 60 + 10#$s) * 100 + 10#$c))
}

# expect_text NAME TEXT X Y and expect_banner NAME FRAME: fail when not shown.
expect_text() { has_text "$@" || fail "$TEST_NAME-$1.png does not show \"$2\" at ($3, $4)"; }
expect_no_text() { has_text "$@" && fail "$TEST_NAME-$1.png shows \"$2\" at ($3, $4)"; }
expect_banner() { has_banner "$@" || fail "$TEST_NAME-$1.png does not show splash frame $2"; }

# wait_screen_quiet NAME SECONDS CHECK [ARG...]: screenshots into NAME until
# "CHECK NAME ARG..." holds; false on timeout or when the game has ended.
# (A race paused by a stall of the loaded machine stays paused: a test that
# races live with keys starts the game with --no-stall-pause.)
wait_screen_quiet() {
    local name=$1 seconds=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    while [ "$SECONDS" -le "$deadline" ]; do
        shot "$name"
        "$1" "$name" "${@:2}" && return 0
        kill -0 "$GAME_PID" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# wait_screen NAME SECONDS CHECK [ARG...]: wait_screen_quiet, failing the test
# when the screen never comes.
wait_screen() {
    wait_screen_quiet "$@" && return 0
    fail "gave up waiting for ${*:3} (last screen in $TEST_NAME-$1.png)"
    # Where the game's windows were, if anywhere, whether shown, and which
    # window had the keys, for a failure seen only once.
    xwininfo -root -tree 2>&1 | grep -E '^ +[0-9]+ child|0x' | head -n 8 >&2
    local window
    for window in $(xdotool search --name '^Gyrotube$' 2>/dev/null); do
        echo "game window $window: $(xwininfo -id "$window" 2>&1 | grep -E 'Map State|-geometry' | tr -s ' \n' ' ')" >&2
    done
    echo "the keys go to: $(xdotool getwindowfocus getwindowname 2>&1)" >&2
    return 1
}

# --- Keys -------------------------------------------------------------------

# press KEY: a press and release, for the buttons that act on the press (A,
# B, P, Escape, F11: the game keeps such a press for its next update).
press() { xdotool key "$1"; }

# hold_until KEY NAME SECONDS CHECK [ARG...]: KEY held down until the screen
# shows "CHECK NAME ARG..." (wait_screen), then let go. For the held
# controls, which the game reads at each update: a direction that acts when
# it is first held (the title's choice of level) acts once however long the
# screen takes to show it.
hold_until() {
    local key=$1 status
    shift
    xdotool keydown "$key"
    wait_screen "$@"
    status=$?
    xdotool keyup "$key"
    return $status
}

# tap KEY: a held control down for TAP_SECONDS (some two frame periods), for
# the letter grid, where a direction held moves the cursor at once and again
# every four frame periods: a tap moves it one step. Its outcome is read from
# the screen, never assumed: a tap let go before an update saw it (a slow
# pass of a loaded machine) moved nothing and is given again, one that spans
# a slow pass may move two steps, and the cursor is steered back.
TAP_SECONDS=0.05
tap() { xdotool keydown "$1" sleep "$TAP_SECONDS" keyup "$1"; }

# start_level NAME LEVEL: from the title or a finish, A until the run-up
# shows. The finish takes A only once its banner has been up a moment, so a
# press there may go unseen and is given again; a screen that is only slow
# to come is waited for long enough that a second A seldom lands in the
# run-up (where it is a jump, harmless to what is checked there).
START_TRIES=6
start_level() {
    local i
    for ((i = 0; i < START_TRIES; i++)); do
        press space
        if wait_screen_quiet "$1" 5 has_text "Level $2: " 10 10; then return 0; fi
    done
    fail "A did not start level $2 (last screen in $TEST_NAME-$1.png)"
    return 1
}

# --- The initials grid ------------------------------------------------------

LETTERS=ABCDEFGHIJKLMNOPQRSTUVWXYZ_

# name_shown NAME: the three initials being entered, as the grid screen shows
# them above the letters.
name_shown() {
    "$PROBE" "$(shot_path "$1")" read "$FONT" 8 8 32 "$LETTERS" 148 136 2>/dev/null
}

# initial_at NAME POS: the initial at POS (from 0) that the screenshot shows.
initial_at() {
    local shown
    shown=$(name_shown "$1")
    echo "${shown:$2:1}"
}

# initial_taken NAME POS LAST: true once the initial at POS has been taken:
# the next position shows a letter, or the last was taken and the new best
# time is logged.
initial_taken() {
    if [ "$2" -eq "$3" ]; then
        grep -q "^New best time " "$OUT"
    else
        local next
        next=$(initial_at "$1" $(($2 + 1)))
        [ -n "$next" ] && [ "$next" != _ ]
    fi
}

# initial_moved NAME POS FROM: true when the initial at POS shows a letter
# other than FROM.
initial_moved() {
    local now
    now=$(initial_at "$1" "$2")
    [ -n "$now" ] && [ "$now" != _ ] && [ "$now" != "$3" ]
}

# grid_key FROM TO: the direction that brings the grid's cursor from the
# letter FROM nearer to the letter TO: Down or Up to its row (rows of eight,
# wrapping), then Left or Right along it (wrapping), the shorter way.
GRID_COLUMNS=8
grid_key() {
    local from=${LETTERS%%"$1"*} to=${LETTERS%%"$2"*}
    from=${#from}
    to=${#to}
    local rows=$((to / GRID_COLUMNS - from / GRID_COLUMNS))
    local columns=$(((to % GRID_COLUMNS - from % GRID_COLUMNS + GRID_COLUMNS) % GRID_COLUMNS))
    if [ "$rows" -gt 0 ]; then echo Down
    elif [ "$rows" -lt 0 ]; then echo Up
    elif [ "$columns" -le $((GRID_COLUMNS / 2)) ]; then echo Right
    else echo Left
    fi
}

# enter_initials TEXT: each letter chosen on the grid with the keys. The
# cursor is steered by what the screen shows: the position being chosen
# previews the letter under the cursor; a tap moves it (see tap), and the
# next is given once the screen shows where it went (the position's box
# blinks: a phase without the letter is waited through); A takes the letter,
# once: the game keeps a press for its next update, so A is never given
# again, the screen is waited for.
STEER_TRIES=40
enter_initials() {
    local pos letter shown tries last=$((${#1} - 1))
    for ((pos = 0; pos <= last; pos++)); do
        letter=${1:pos:1}
        for ((tries = 0; tries < STEER_TRIES; tries++)); do
            shot "name-$pos"
            shown=$(initial_at "name-$pos" "$pos")
            if [ "$shown" = "$letter" ]; then
                press space
                wait_screen "name-$pos" 30 initial_taken "$pos" "$last" || return 1
                break
            elif [ -n "$shown" ] && [ "$shown" != _ ]; then
                tap "$(grid_key "$shown" "$letter")"
                wait_screen_quiet "name-$pos" 2 initial_moved "$pos" "$shown"
            else
                wait_screen_quiet "name-$pos" 2 initial_moved "$pos" _
            fi
        done
        [ "$tries" -lt "$STEER_TRIES" ] || { fail "could not choose $letter on the grid"; return 1; }
    done
}

# race_off NAME: from the run-up, Up held until the race time runs, then let
# go: the craft keeps its speed and the race goes on by itself.
race_off() {
    xdotool keydown Up
    wait_screen "$1" 20 has_race_time
    xdotool keyup Up
}

# --- Sound ------------------------------------------------------------------

# sound_mark: how much sound has been captured so far, in bytes.
sound_mark() { stat -c %s "$SOUND" 2>/dev/null || echo 0; }

# sound_level FROM TO: "peak rms" of the captured samples between two marks.
sound_level() {
    local from=$(($1 & ~1)) to=$2
    [ "$to" -gt "$from" ] || { echo "0 0"; return; }
    od -An -v -t d2 -j "$from" -N $((to - from)) "$SOUND" | awk '
        { for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > peak) peak = v; sum += $i * $i; n++ } }
        END { printf "%d %d\n", peak, n ? sqrt(sum / n) : 0 }'
}

# The captured sound is a clock that runs with the game: the disk driver
# writes 22050 mono 16-bit frames a second, in real time.
SOUND_BYTES_PER_SECOND=44100

# wait_sound SECONDS: until the game has played that much more sound (a
# decimal number of seconds); fails the test when the sound stops growing.
wait_sound() {
    local until i
    until=$(($(sound_mark) + $(awk -v s="$1" -v r="$SOUND_BYTES_PER_SECOND" 'BEGIN { printf "%d", s * r }')))
    for ((i = 0; i < 300; i++)); do
        [ "$(sound_mark)" -ge "$until" ] && return 0
        sleep 0.05
    done
    fail "the game's sound stopped: no $1 s more of it"
    return 1
}

# listen SECONDS: sets PEAK and RMS of what the game plays in the next seconds.
listen() {
    local from to
    from=$(sound_mark)
    wait_sound "$1"
    to=$(sound_mark)
    read -r PEAK RMS <<<"$(sound_level "$from" "$to")"
    [ "$to" -gt "$from" ] || fail "no sound captured in $1 s"
}

# --- Exit listings ----------------------------------------------------------

# expect_listing FILE HEADING [NAME...]: the heading is followed by exactly
# these tab-indented names, in any order (the caches list them in their own).
expect_listing() {
    local file=$1 heading=$2
    shift 2
    grep -qxF -- "$heading" "$file" || { fail "$(basename "$file") lacks the heading $heading"; return; }
    local listed expected
    listed=$(awk -v h="$heading" '$0 == h { on = 1; next } on && /^\t/ { print substr($0, 2); next } { on = 0 }' "$file" | sort)
    expected=$(printf '%s\n' "$@" | sed '/^$/d' | sort)
    [ "$listed" = "$expected" ] ||
        fail "$(basename "$file"): under '$heading' $(echo $listed), expected $(echo $expected)"
}
