#!/usr/bin/env bash
# The product as it ships: kolbex32.exe must be a PE32 GUI image for i386 that loads on every
# Windows the program admits. Reports its size and the DLLs it imports, and fails when
#   - it imports from anything but the system DLLs kernel32, user32, gdi32 and advapi32 (a C
#     run-time DLL above all: the program has none and Windows 95 ships none);
#   - it asks for a subsystem version above 4.0 (Windows 95 and NT 4 would refuse to load it);
#   - its code holds cmov or SSE/MMX instructions (the oldest processors those systems run on
#     have neither);
#   - it holds a complete ZIP signature (the archive walk and unzip tools would take it for a
#     record of the payload);
#   - it carries a CRC-32 table (the program builds its tables at start-up into zero-filled
#     memory, which costs the image nothing);
#   - it carries unwind tables (.eh_frame): the program has no unwinder to read them.
#
#   check_product.sh <stub32-build-dir>
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: check_product.sh <stub32-build-dir>" >&2
    exit 2
fi

OBJDUMP=i686-w64-mingw32-objdump
AS=i686-w64-mingw32-as
IMAGE="$1/shell/kolbex32.exe"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
FAILED=0

Problem() {
    echo "  FAIL: $*"
    FAILED=1
}

# Lines of the disassembly that a 486 cannot run.
FindLateInstructions() {
    "$OBJDUMP" -d --no-show-raw-insn "$1" |
        grep -E -i '\s(f?cmov[a-z]*|f(u)?comip?)\s|%x?mm[0-9]' || true
}

# The scan must be able to fail: a control object with one of each kind must show all of them.
SelfCheck() {
    printf 'cmovne %%eax, %%ebx\nmovaps %%xmm0, %%xmm1\npaddb %%mm0, %%mm1\nfcomi %%st(1), %%st\n' \
        >"$WORK/control.s"
    "$AS" --32 -o "$WORK/control.o" "$WORK/control.s"
    local found
    found="$(FindLateInstructions "$WORK/control.o" | wc -l)"
    if [ "$found" -ne 4 ]; then
        echo "the instruction scan itself is broken: it found $found of 4 control instructions"
        exit 1
    fi
}

SelfCheck

if [ ! -f "$IMAGE" ]; then
    echo "no $IMAGE: is the stub32 build done?"
    exit 1
fi

HEADERS="$("$OBJDUMP" -p "$IMAGE")"
echo "kolbex32.exe: $(stat -c %s "$IMAGE") bytes"

FORMAT="$(echo "$HEADERS" | sed -n 's/.*file format //p' | head -n 1)"
[ "$FORMAT" = "pei-i386" ] || Problem "file format is \"$FORMAT\", not pei-i386"

SUBSYSTEM="$(echo "$HEADERS" | awk '$1 == "Subsystem" { print $2 }')"
[ "$SUBSYSTEM" = "00000002" ] || Problem "subsystem $SUBSYSTEM is not the Windows GUI (2)"
MAJOR="$(echo "$HEADERS" | awk '$1 == "MajorSubsystemVersion" { print $2 }')"
MINOR="$(echo "$HEADERS" | awk '$1 == "MinorSubsystemVersion" { print $2 }')"
echo "  subsystem version $MAJOR.$MINOR"
[ "$MAJOR" = "4" ] && [ "$MINOR" = "0" ] || Problem "subsystem version $MAJOR.$MINOR is not 4.0"

mapfile -t DLLS < <(echo "$HEADERS" | sed -n 's/^\s*DLL Name: //p')
echo "  imports: ${DLLS[*]:-(none)}"
for dll in "${DLLS[@]}"; do
    case "${dll,,}" in
    kernel32.dll | user32.dll | gdi32.dll | advapi32.dll) ;;
    *) Problem "imports from $dll" ;;
    esac
done
# Each imported function is a line "<vma> <hint> <name>" of an import table.
echo "  imported functions: $(echo "$HEADERS" |
    awk '/DLL Name:/ { on = 1; next } on && /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ { n++ }
        END { print n + 0 }')"

LATE="$(FindLateInstructions "$IMAGE")"
if [ -n "$LATE" ]; then
    echo "$LATE" | head -n 20 | sed 's/^/    /'
    Problem "the code holds instructions a 486 lacks (cmov, fcomi, MMX or SSE)"
fi

for signature in $'PK\x03\x04' $'PK\x01\x02' $'PK\x05\x06' $'PK\x07\x08' 'PK00'; do
    if LC_ALL=C grep -a -q -F -e "$signature" "$IMAGE"; then
        Problem "a complete ZIP signature ($(printf '%q' "$signature")) stands in the image"
    fi
done

# Entries 1 to 3 of the CRC-32 table, in a row as any stored table would hold them.
if LC_ALL=C grep -a -q -F -e $'\x96\x30\x07\x77\x2c\x61\x0e\xee\xba\x51\x09\x99' "$IMAGE"; then
    Problem "a CRC-32 table stands in the image"
fi

# A stripped image keeps only the first 8 characters of a section's name.
if "$OBJDUMP" -h "$IMAGE" | awk '{ print $2 }' | grep -q '^\.eh_fram'; then
    Problem "it carries unwind tables (.eh_frame)"
fi

if [ "$FAILED" -ne 0 ]; then
    echo "FAIL"
    exit 1
fi
echo "kolbex32.exe passes"
