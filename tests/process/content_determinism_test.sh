#!/bin/bash
# The content generator makes byte-identical files from the same sources,
# run after run, and the build's copies beside the game are those files.
set -u
bin=$1
src=$(cd "$(dirname "$0")/../.." && pwd)/content
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

for run in a b; do
    if ! "$bin/gyrotube_content" "$src" "$tmp/$run" 2>"$tmp/$run.err"; then
        echo "FAIL: generator run $run failed: $(cat "$tmp/$run.err")"
        exit 1
    fi
done

count=$(cd "$tmp/a" && find . -type f | wc -l)
if [ "$count" -lt 27 ]; then
    echo "FAIL: expected 10 data files and at least 8 levels' maps and textures with the set, got $count files"
    fail=1
fi
if ! diff -r "$tmp/a" "$tmp/b" >/dev/null; then
    echo "FAIL: two runs differ:"
    diff -rq "$tmp/a" "$tmp/b"
    fail=1
fi
while IFS= read -r file; do
    if ! cmp -s "$tmp/a/$file" "$bin/$file"; then
        echo "FAIL: $bin/$file is not what the generator makes"
        fail=1
    fi
done < <(cd "$tmp/a" && find . -type f | sed 's|^\./||')

[ "$fail" -eq 0 ] && echo "PASS: generation is byte-identical ($count files)"
exit "$fail"
