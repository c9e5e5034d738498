#!/usr/bin/env bash
# The game installed as a player gets it (cmake --install into a prefix other
# than the configured one): every file in its place, the installed game run
# headless from an unrelated folder loads its data and keeps the default
# set's best times in the player's folder, the installed checker passes the
# installed default set, the desktop entry validates and both manual pages
# render without a warning.
. "$(dirname "$0")/../lib/common.sh"
PREFIX="$WORK/prefix"
DATA="$PREFIX/share/gyrotube"
install_game "$PREFIX"

for file in bin/gyrotube bin/gyrotube-check share/gyrotube/data/splash.png share/gyrotube/levels/default.txt \
    share/applications/gyrotube.desktop share/icons/hicolor/32x32/apps/gyrotube.png \
    share/man/man6/gyrotube.6 share/man/man6/gyrotube-check.6; do
    [ -f "$PREFIX/$file" ] || fail "not installed: $file"
done
[ -x "$PREFIX/bin/gyrotube" ] || fail "the installed game is not executable"
[ "$(identify -format '%m %wx%h' "$PREFIX/share/icons/hicolor/32x32/apps/gyrotube.png" 2>&1)" = "PNG 32x32" ] ||
    fail "the icon is not a 32x32 PNG"
leftovers=$(find "$PREFIX" -name '*.hi')
[ -z "$leftovers" ] || fail "best-times files were installed: $leftovers"
mkdir "$WORK/elsewhere"
touch "$WORK/installed"
cd "$WORK/elsewhere"
OUT="$WORK/out" ERR="$WORK/err"
headless_game "$OUT" "$ERR" "Using high score file:" "$PREFIX/bin/gyrotube"
[ "$STATUS" -eq 0 ] || fail "installed game: exit status $STATUS"
[ -s "$WORK/err" ] && fail "installed game: unexpected standard error: $(cat "$WORK/err")"
expect_order "$WORK/out" "Loading sprites: data/splash.png" "Loading level set: levels/default.txt" \
    "Using high score file: $PLAYER_DATA/levels/default.hi" "Free level set." "Free sprites:"
[ -f "$PLAYER_DATA/levels/default.hi" ] || fail "no best-times file made in the player's folder"
[ "$(stat -c %a "$PLAYER_DATA")" = 700 ] || fail "the player's folder is not private: $(stat -c %a "$PLAYER_DATA")"
written=$(find "$PREFIX" "$WORK/elsewhere" -newer "$WORK/installed")
[ -z "$written" ] || fail "the installed game wrote outside the player's folder: $written"

"$PREFIX/bin/gyrotube-check" --quiet >"$WORK/check" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "installed gyrotube-check on the installed default set: status $status: $(head "$WORK/check")"

desktop-file-validate "$PREFIX/share/applications/gyrotube.desktop" >"$WORK/validate" 2>&1 ||
    fail "desktop entry: $(cat "$WORK/validate")"
[ -s "$WORK/validate" ] && fail "desktop entry hints: $(cat "$WORK/validate")"

for page in gyrotube gyrotube-check; do
    MANWIDTH=80 man --warnings -l "$PREFIX/share/man/man6/$page.6" >"$WORK/$page.txt" 2>"$WORK/$page.warnings"
    status=$?
    [ "$status" -eq 0 ] || fail "man $page: status $status"
    [ -s "$WORK/$page.warnings" ] && fail "man $page: $(cat "$WORK/$page.warnings")"
    grep -q "^NAME" "$WORK/$page.txt" || fail "man $page: no NAME section"
    long=$(awk 'length > 80' "$WORK/$page.txt")
    [ -z "$long" ] || fail "man $page: lines wider than 80 columns: $long"
done
for section in CONTROLS "LEVEL SETS" "BEST TIMES" FILES "EXIT STATUS"; do
    grep -qx "$section" "$WORK/gyrotube.txt" || fail "man gyrotube: no $section section"
done
finish
