#!/usr/bin/env bash
# Checks that ARM object files (or archives of them) hold nothing newer than
# ARMv4T, the handheld's instruction set:
#
#   scripts/armv4t-check.sh READELF OBJDUMP FILE...
#
# READELF and OBJDUMP are the cross binutils (arm-linux-gnueabi-readelf,
# arm-linux-gnueabi-objdump). Two checks per object:
# - its build attributes name ARMv4T or older (the assembler records the
#   newest architecture an object was assembled for);
# - every ARM instruction reads the same to a disassembler told the core is
#   ARMv4T as to one that knows every architecture (an encoding written as
#   raw words slips past the attributes, not past this).
# Prints each offending object and instruction; exit status 1 if any.
set -uo pipefail

if [ $# -lt 3 ]; then
    echo "usage: $0 READELF OBJDUMP FILE..." >&2
    exit 2
fi
readelf=$1
objdump=$2
shift 2

status=0
for file in "$@"; do
    # One "File: archive(member)" heading per member of an archive.
    attributes=$("$readelf" -A "$file") || { echo "$file: cannot be read" >&2; exit 2; }
    bad=$(awk -v file="$file" '
        /^File: / { name = $2; next }
        /Tag_CPU_arch:/ { arch = $2
            if (arch != "v4T" && arch != "v4" && arch != "Pre-v4") print (name ? name : file) ": built for " arch }
        ' <<<"$attributes")
    if [ -n "$bad" ]; then
        echo "$bad"
        status=1
    fi
    # The same instruction bytes read two ways; the lines that differ are
    # instructions ARMv4T does not have.
    if ! newest=$("$objdump" -d "$file") || ! v4t=$("$objdump" -d -m armv4t "$file"); then
        echo "$file: cannot be disassembled" >&2
        exit 2
    fi
    differing=$(diff <(echo "$v4t") <(echo "$newest") | sed -n 's/^> *//p')
    if [ -n "$differing" ]; then
        echo "$file: instructions newer than ARMv4T:"
        echo "$differing"
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "ARMv4T only: $*"
exit $status
