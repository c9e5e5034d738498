#!/usr/bin/env bash
# The game under valgrind's leak check, headless: it starts, loads the
# default level set, and quits on SIGINT through the whole exit chain, with
# status 0 and nothing of ours lost. The only suppressions are for memory
# the sound and video library keeps for itself (tests/valgrind/third_party.supp).
. "$(dirname "$0")/../lib/common.sh"
command -v valgrind >/dev/null || { fail "valgrind is not installed"; finish; }
SUPPRESSIONS="$(cd "$(dirname "$0")/../valgrind" && pwd)/third_party.supp"
copy_game
cd "$WORK/game"

OUT="$WORK/out"
ERR="$WORK/err"
HEADLESS_WAIT=120 headless_game "$OUT" "$ERR" "Loading texture:" XDG_DATA_HOME="$WORK/data" \
    valgrind --leak-check=full --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible --error-exitcode=9 \
    --suppressions="$SUPPRESSIONS" ./gyrotube
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS under valgrind"
expect_order "$OUT" "Free textures:" "Free level maps:" "Free level set." "Free samples:" "Free sprites:"
grep -q "ERROR SUMMARY: 0 errors" "$ERR" || fail "valgrind found errors: $(grep -A12 'lost in loss record' "$ERR" | head -40)"
grep -Eq "definitely lost: [1-9]|indirectly lost: [1-9]|possibly lost: [1-9]" "$ERR" &&
    fail "memory lost: $(grep -E 'lost:' "$ERR")"
finish
