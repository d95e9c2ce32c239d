#!/usr/bin/env bash
# No complete ZIP signature may stand anywhere in the program's own code or data: the image is
# searched for ZIP records (by the program's own archive walk and by ordinary unzip tools), and a
# whole signature in the stub part could be taken for one. The program assembles its signatures at
# start-up; this check catches a compiler that folds them back into one constant, and any text or
# table that happens to hold one.
#
#   check_signatures.sh <stub32-build-dir> <stub64-build-dir>
#
# Scanned, for both cross builds: every section with contents of every object in the program's
# own libraries (libkolbex_*.a), and every byte of any program image (*.exe) the build makes
# outside the tests. The test programs are left out: they carry the C run-time library, which is
# not ours and never goes into the stub. The sizes of the i686 objects are reported.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: check_signatures.sh <stub32-build-dir> <stub64-build-dir>" >&2
    exit 2
fi

HERE="$(cd "$(dirname "$0")" && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

SIGNATURE_NAMES=(local central end-of-central data-descriptor spanning)
SIGNATURE_BYTES=($'PK\x03\x04' $'PK\x01\x02' $'PK\x05\x06' $'PK\x07\x08' 'PK00')
FOUND=0

# Prints "<signature> at <offsets>" for each signature in the file; answers 0 when none is there.
ScanFile() {
    local file="$1" label="$2" i offsets status=0
    for i in "${!SIGNATURE_NAMES[@]}"; do
        offsets="$(LC_ALL=C grep -a -o -b -F -e "${SIGNATURE_BYTES[$i]}" "$file" |
            cut -d: -f1 | tr '\n' ' ' || true)"
        if [ -n "$offsets" ]; then
            echo "  $label: ${SIGNATURE_NAMES[$i]} signature at byte(s) $offsets"
            status=1
        fi
    done
    return "$status"
}

# The scan must be able to fail: a file holding each signature once must show all five.
SelfCheck() {
    local control="$WORK/control.bin"
    printf '\000\377PK\003\004\012PK\001\002PK\005\006\000PK\007\010\nPK00PK\003' >"$control"
    local report
    report="$(ScanFile "$control" control || true)"
    local expected="  control: local signature at byte(s) 2 
  control: central signature at byte(s) 7 
  control: end-of-central signature at byte(s) 11 
  control: data-descriptor signature at byte(s) 16 
  control: spanning signature at byte(s) 21 "
    if [ "$report" != "$expected" ]; then
        echo "the scanner itself is broken; on the control file it reported:"
        echo "$report"
        exit 1
    fi
}

# Every section with contents of every object, including the ones not loaded (what is not loaded
# now may be tomorrow), searched by one process for the whole build.
ScanLibraries() {
    python3 "$HERE/scan_objects.py" "$@"
}

# The object scanner must be able to fail too: an object whose one section holds the control
# bytes, in a library of its own, must show all five.
SelfCheckObjects() {
    local objcopy="$1" format="$2" ar="$3" report
    (cd "$WORK" && "$objcopy" -I binary -O "$format" control.bin control.o &&
        rm -f control.a && "$ar" rc control.a control.o)
    report="$(ScanLibraries "$WORK/control.a" | grep -c 'control.a(control.o) .data: ' || true)"
    if [ "$report" != 5 ]; then
        echo "the object scanner itself is broken; on the control object it reported:"
        ScanLibraries "$WORK/control.a" || true
        exit 1
    fi
}

# Files of the build but not of the test programs nor of CMake's own compiler checks.
FindOwn() {
    find "$1" \( -path "$1/tests" -o -name CMakeFiles \) -prune -o -type f -name "$2" -print | sort
}

CheckBuild() {
    local arch="$1" dir="$2" prefix="$3"
    SIZE="${prefix}size"
    echo "== $arch ($dir)"
    if [ ! -d "$dir" ]; then
        echo "  the build folder is missing"
        FOUND=1
        return
    fi
    mapfile -t libraries < <(FindOwn "$dir" 'libkolbex_*.a')
    # Not a pipe into grep -q: grep may leave at the first line, and under pipefail the writer's
    # broken pipe would read as "missing".
    if [[ " ${libraries[*]} " != *"/libkolbex_base.a "* ]]; then
        echo "  libkolbex_base.a is missing: is the $arch build done?"
        FOUND=1
        return
    fi
    if ! ScanLibraries "${libraries[@]}"; then
        FOUND=1
    fi
    if [ "$arch" = i686 ]; then
        local library
        for library in "${libraries[@]}"; do
            echo "  sizes of $(basename "$library") (bytes):"
            "$SIZE" -t "$library" | sed -e 's/ (ex [^)]*)$//' -e 's/^/    /'
        done
        echo "  all i686 objects (text, data, bss, total): $("$SIZE" -t "${libraries[@]}" |
            awk 'END { print $1 ", " $2 ", " $3 ", " $4 }')"
    fi

    local image images
    mapfile -t images < <(FindOwn "$dir" '*.exe')
    for image in "${images[@]}"; do
        echo "  image $(basename "$image"): $(stat -c %s "$image") bytes"
        ScanFile "$image" "$(basename "$image")" || FOUND=1
    done
    if [ ${#images[@]} -eq 0 ]; then
        echo "  no program image yet"
    fi
}

SelfCheck
SelfCheckObjects i686-w64-mingw32-objcopy pe-i386 i686-w64-mingw32-ar
CheckBuild i686 "$1" i686-w64-mingw32-
CheckBuild x86_64 "$2" x86_64-w64-mingw32-

if [ "$FOUND" -ne 0 ]; then
    echo "FAIL"
    exit 1
fi
echo "no complete ZIP signature found"
