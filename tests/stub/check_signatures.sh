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

# Sections with contents, including the ones not loaded: what is not loaded now may be tomorrow.
ListSections() {
    "$OBJDUMP" -h "$1" | awk '/^ *[0-9]+ / { name = $2; getline; if ($0 ~ /CONTENTS/) print name }'
}

# One objcopy call dumps every section of the object: with a section per function there are
# hundreds, and a call for each made the check take minutes.
ScanObject() {
    local object="$1" label="$2" section index=0 dump
    local -a names=() args=()
    while IFS= read -r section; do
        names+=("$section")
        args+=(--dump-section "$section=$WORK/section.$index")
        index=$((index + 1))
    done < <(ListSections "$object")
    SECTION_COUNT=${#names[@]}
    [ "$SECTION_COUNT" -eq 0 ] && return 0
    rm -f "$WORK"/section.*
    "$OBJCOPY" "${args[@]}" "$object" "$WORK/discard.o"
    # The sections are searched joined, four line feeds apart so that no signature can form
    # across a seam; only an object with a find is searched section by section, to name it.
    local joined="$WORK/joined.bin"
    : >"$joined"
    for index in "${!names[@]}"; do
        cat "$WORK/section.$index" >>"$joined"
        printf '\n\n\n\n' >>"$joined"
    done
    SCANNED_BYTES=$((SCANNED_BYTES + $(stat -c %s "$joined") - 4 * SECTION_COUNT))
    ScanFile "$joined" "$label" >/dev/null && return 0
    for index in "${!names[@]}"; do
        ScanFile "$WORK/section.$index" "$label ${names[$index]}" || FOUND=1
    done
}

# Extracts every member of the library, also members that share a name, to a folder of its own.
ExtractLibrary() {
    local library="$1" folder="$2" name count
    mkdir -p "$folder"
    declare -A seen=()
    while IFS= read -r name; do
        count=$((${seen[$name]:-0} + 1))
        seen[$name]=$count
        mkdir -p "$folder/$count"
        (cd "$folder/$count" && "$AR" xN "$count" "$library" "$name")
    done < <("$AR" t "$library")
}

# Files of the build but not of the test programs nor of CMake's own compiler checks.
FindOwn() {
    find "$1" \( -path "$1/tests" -o -name CMakeFiles \) -prune -o -type f -name "$2" -print | sort
}

CheckBuild() {
    local arch="$1" dir="$2" prefix="$3"
    AR="${prefix}ar"
    OBJDUMP="${prefix}objdump"
    OBJCOPY="${prefix}objcopy"
    SIZE="${prefix}size"
    echo "== $arch ($dir)"
    if [ ! -d "$dir" ]; then
        echo "  the build folder is missing"
        FOUND=1
        return
    fi
    mapfile -t libraries < <(FindOwn "$dir" 'libkolbex_*.a')
    if ! printf '%s\n' "${libraries[@]}" | grep -q '/libkolbex_base\.a$'; then
        echo "  libkolbex_base.a is missing: is the $arch build done?"
        FOUND=1
        return
    fi
    local library object objects members=0
    SCANNED_BYTES=0
    for library in "${libraries[@]}"; do
        local folder="$WORK/$arch/$(basename "$library" .a)"
        ExtractLibrary "$library" "$folder"
        mapfile -t objects < <(find "$folder" -type f | sort)
        for object in "${objects[@]}"; do
            ScanObject "$object" "$(basename "$library")($(basename "$object"))"
            members=$((members + 1))
        done
        if [ "$arch" = i686 ]; then
            echo "  sizes of $(basename "$library") (bytes):"
            (cd "$folder" && "$SIZE" -t */* | sed -e 's|\t[0-9]*/|\t|' -e 's/^/    /')
        fi
    done
    if [ "$arch" = i686 ]; then
        echo "  all i686 objects (text, data, bss, total): $(cd "$WORK/$arch" && "$SIZE" -t */*/* |
            awk 'END { print $1 ", " $2 ", " $3 ", " $4 }')"
    fi
    echo "  ${#libraries[@]} libraries, $members objects, $SCANNED_BYTES section bytes scanned"
    if [ "$SCANNED_BYTES" -eq 0 ]; then
        echo "  nothing was scanned"
        FOUND=1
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
CheckBuild i686 "$1" i686-w64-mingw32-
CheckBuild x86_64 "$2" x86_64-w64-mingw32-

if [ "$FOUND" -ne 0 ]; then
    echo "FAIL"
    exit 1
fi
echo "no complete ZIP signature found"
