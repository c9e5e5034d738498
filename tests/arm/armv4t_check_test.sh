#!/usr/bin/env bash
# The console build's own objects pass the ARMv4T check, and the check rejects
# each of two fixtures with a newer instruction, naming the reason.
#   armv4t_check_test.sh READELF OBJDUMP GAME_OBJECTS... --fixtures FIXTURES...
set -u
check="$(dirname "$0")/../../scripts/armv4t-check.sh"
readelf=$1
objdump=$2
shift 2
game=()
while [ $# -gt 0 ] && [ "$1" != --fixtures ]; do
    game+=("$1")
    shift
done
shift
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

out=$("$check" "$readelf" "$objdump" "${game[@]}") || fail "the game's objects: $out"

for fixture in "$@"; do
    case $fixture in
    *newer_arch*) expected="built for v5TE" ;;
    *newer_encoding*) expected="clz	r0, r0" ;;
    *) fail "unknown fixture $fixture"; continue ;;
    esac
    out=$("$check" "$readelf" "$objdump" "$fixture")
    status=$?
    [ "$status" -eq 1 ] || fail "$(basename "$fixture"): exit status $status, expected 1"
    grep -qF "$expected" <<<"$out" || fail "$(basename "$fixture"): no \"$expected\" in: $out"
done

[ "$failures" -eq 0 ] || exit 1
echo "all checks passed"
