#!/usr/bin/env bash
# The engine alone on the real platform: run_engine images (start-up and one run, no dialog) made
# by mksfx from archives that real tools write at test time, extracted under wine64 and compared
# byte for byte, with the files' times, with what Info-ZIP unzip extracts; a spanned set on a
# floppy drive whose disk the test swaps at each prompt; a damaged stub's header-corrupt box.
#
# Wine 8 reads a drive's volume label once and keeps it, across processes too: after the first
# read, swapping the folder behind the drive letter (and its .windows-label) changes the files but
# not the label that the program sees, so a disk of the set that is asked for by its number would
# be asked for forever. The set's disks here therefore carry no label: every disk request shows
# the label prompt, and the test swaps the disk and answers Ignore, which takes the disk in the
# drive as the one asked for. Reading the disk number from a label is covered on this platform by
# test_disk_swap.sh (one label per drive letter) and, across swaps, by the host tests.
# test_engine_extract.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
MKSFX="$(dirname "$1")/tools/mksfx/mksfx"
WineBeginSession "$1" wine_engine_extract
source "$(dirname "$0")/e2e_archives.sh"

PASSWORD="kolbex-secret"
SRC="$TEST_DIR/src"
MakeSourceTree "$SRC"
ZIPS="$TEST_DIR/zips"
IMAGES="$TEST_DIR/images"
mkdir -p "$ZIPS" "$IMAGES"

(cd "$SRC" && zip -q -r -X "$ZIPS/deflated.zip" .) || Fail "zip failed"
(cd "$SRC" && zip -q -r -X -0 "$ZIPS/stored.zip" .) || Fail "zip -0 failed"
(cd "$SRC" && zip -q -r -X -P "$PASSWORD" "$ZIPS/encrypted.zip" .) || Fail "zip -P failed"
# Written to a pipe, zipfile cannot seek back: every entry gets a data descriptor.
(cd "$SRC" && python3 -c '
import os, sys, zipfile
with zipfile.ZipFile(sys.stdout.buffer, "w", zipfile.ZIP_DEFLATED) as z:
    for folder, dirs, files in sorted(os.walk(".")):
        dirs.sort()
        for name in sorted(files):
            z.write(os.path.join(folder, name))
' | cat >"$ZIPS/streamed.zip") || Fail "python zipfile failed"

# All single images run side by side under the one wineserver.
names=(deflated stored encrypted streamed)
for name in "${names[@]}"; do
    "$MKSFX" "$BIN_DIR/run_engine.exe" "$ZIPS/$name.zip" "$IMAGES/$name.exe" ||
        Fail "mksfx could not make $name.exe"
    if [ "$name" = encrypted ]; then
        WineStart "$name" "$IMAGES/$name.exe" "C:\\out\\$name" "$PASSWORD"
    else
        WineStart "$name" "$IMAGES/$name.exe" "C:\\out\\$name"
    fi
done

# One byte of the stub's code changed: start-up's CRC check shows the header-corrupt box.
cp "$IMAGES/deflated.exe" "$IMAGES/damaged.exe"
printf '\xCC' | dd of="$IMAGES/damaged.exe" bs=1 seek=4200 conv=notrunc status=none
WineStart damaged "$IMAGES/damaged.exe" "C:\\out\\damaged"
Drive texts "$APP_CAPTION" >"$TEST_DIR/box.txt" || Fail "no header-corrupt box"
CORRUPT_TEXT="Kolbex Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error"
HasVisibleText "$TEST_DIR/box.txt" "$CORRUPT_TEXT" || Fail "the box lacks the header-corrupt text"
Drive press "$APP_CAPTION" 1 || Fail "could not press OK"
WineWait damaged
[ "$WAIT_STATUS" -eq 2 ] || Fail "damaged: expected JUMP_ABORT (2), got $WAIT_STATUS"
[ "$(cat "$TEST_DIR/damaged.out")" = "start 2" ] || Fail "damaged: start-up did not unwind"
[ ! -e "$(WineFolder out/damaged)" ] || Fail "damaged: something was extracted"

for name in "${names[@]}"; do
    WineWait "$name"
    [ "$WAIT_STATUS" -eq 0 ] || Fail "$name: expected exit code 0, got $WAIT_STATUS"
    files="$(unzip -Z1 "$ZIPS/$name.zip" | grep -vc '/$')"
    [ "$(cat "$TEST_DIR/$name.out")" = "run 0 files $files" ] || Fail "$name: not $files files"
    if [ "$name" = encrypted ]; then
        UNZIP="-P $PASSWORD" ExpectSameAsUnzip "$ZIPS/$name.zip" "$(WineFolder "out/$name")"
    else
        ExpectSameAsUnzip "$ZIPS/$name.zip" "$(WineFolder "out/$name")"
    fi
done

# The spanned set: three disks in floppy drive A:, the program on disk 1.
echo "== spanned set"
head -c 400000 /dev/urandom >"$SRC/bin/more-random.bin"
touch -d @1600000000 "$SRC/bin/more-random.bin"
(cd "$SRC" && zip -q -r -X "$ZIPS/spanned.zip" .) || Fail "zip failed"
SPAN_BYTES=$(($(stat -c %s "$BIN_DIR/run_engine.exe") + 8192 + 20000))
"$MKSFX" --span "$SPAN_BYTES" "$TEST_DIR/span" "$BIN_DIR/run_engine.exe" "$ZIPS/spanned.zip" \
    "$IMAGES/SETUP.EXE" || Fail "mksfx could not make the spanned set"
disks=$(find "$TEST_DIR/span" -mindepth 1 -maxdepth 1 -name 'disk*' | wc -l)
[ "$disks" -ge 3 ] || Fail "expected a set of three disks or more, got $disks"
Insert() {
    ln -sfn "$TEST_DIR/span/disk$1" "$WINEPREFIX/dosdevices/a:"
}
Insert 1
printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Drives]\n"a:"="floppy"\n' \
    >"$TEST_DIR/drives.reg"
WineRun reg import "Z:${TEST_DIR//\//\\}\\drives.reg" >/dev/null 2>&1 ||
    Fail "could not make A: a floppy drive"

# Each label prompt until the program ends: the disk it asks for goes in, and Ignore takes it. Each
# answer waits until its box has closed, so every prompt is read once.
WineStart spanned 'A:\SETUP.EXE' 'C:\out\spanned'
asked=()
while WaitForWindowOrEnd spanned "$APP_CAPTION"; do
    Drive texts "$APP_CAPTION" >"$TEST_DIR/box.txt" || Fail "the prompt went before it was read"
    wanted="$(grep -o 'Insert disk number [0-9]*' "$TEST_DIR/box.txt" | grep -o '[0-9]*$')" ||
        wanted=""
    if [ -z "$wanted" ]; then
        sed 's/^/    /' "$TEST_DIR/box.txt"
        Fail "a box other than the disk prompt"
    fi
    echo "asked for disk $wanted"
    # The same disk may be asked for again in a row (disk 1 is, by start-up and by the run): it
    # counts once.
    [ "${#asked[@]}" -gt 0 ] && [ "${asked[-1]}" = "$wanted" ] || asked+=("$wanted")
    Insert "$wanted"
    Drive answer "$APP_CAPTION" 5 || Fail "could not press Ignore"
done
WineWait spanned
echo "disks asked for: ${asked[*]}"
# Start-up and the run ask for disk 1, then every later disk is asked for, in order.
expected="$(seq -s ' ' 1 "$disks")"
[ "${asked[*]}" = "$expected" ] || Fail "expected the disks $expected to be asked for"
[ "$WAIT_STATUS" -eq 0 ] || Fail "spanned: expected exit code 0, got $WAIT_STATUS"
files="$(unzip -Z1 "$ZIPS/spanned.zip" | grep -vc '/$')"
[ "$(cat "$TEST_DIR/spanned.out")" = "run 0 files $files" ] || Fail "spanned: not $files files"
ExpectSameAsUnzip "$ZIPS/spanned.zip" "$(WineFolder out/spanned)"
echo "PASS"
