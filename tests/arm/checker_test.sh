#!/usr/bin/env bash
# gyrotube-check built for ARM, run under qemu-user on the default level set,
# prints a report byte for byte the same as the x86 build's, with the same
# exit status: the rides it searches are the game's own update, so any
# difference is a rule that depends on the processor.
#   checker_test.sh ARM_BIN_DIR X86_BIN_DIR
# GYROTUBE_QEMU and GYROTUBE_SYSROOT: the emulator and the build's sysroot.
# The x86 report is the one the x86 build's checker fixture left
# (tests/process/checker_reports_fixture.sh runs the checker the same way)
# when it is newer than that checker and its levels; else it is made here.
. "$(dirname "$0")/../lib/common.sh"
x86=$(cd "$2" && pwd)
shared="$x86/../checked-replays/default"
cd "$WORK"

if [ "$shared.status" -nt "$x86/gyrotube-check" ] && [ "$shared.status" -nt "$x86/levels/default.txt" ]; then
    cp "$shared.report" x86.out && cp "$shared.err" x86.err
    x86_status=$(cat "$shared.status")
else
    "$x86/gyrotube-check" >x86.out 2>x86.err
    x86_status=$?
fi
"${GYROTUBE_QEMU:?the emulator}" -L "${GYROTUBE_SYSROOT:?the sysroot}" "$GAME_DIR/gyrotube-check" >arm.out 2>arm.err
arm_status=$?
[ "$x86_status" -eq 0 ] || fail "x86: exit status $x86_status"
[ "$arm_status" -eq "$x86_status" ] || fail "ARM: exit status $arm_status, x86 $x86_status"
cmp -s x86.out arm.out || fail "the reports differ: $(diff x86.out arm.out | head -20)"
cmp -s x86.err arm.err || fail "standard error differs: $(diff x86.err arm.err | head -20)"
[ -s arm.out ] || fail "no report"

finish
