#!/usr/bin/env bash
# Images made by the creating tool load on the real platform: the archive stands after the end of
# the program's file, so the loader sees the stub's own sections and size of image; the program
# sees the record the tool filled and passes its own CRC and entry-point checks; one changed byte
# in the stub part shows the header-corrupt box. An image of a 1 GB archive starts and unzips in
# automatic mode while the Wine process's peak memory stays under 64 MB: the loader maps only the
# program, and the program reads its archive through its file.
# test_mksfx_image.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
MKSFX="$(dirname "$1")/tools/mksfx/mksfx"
PRODUCT="$BIN_DIR/../../shell/kolbex64.exe"
WineBeginSession "$1" wine_mksfx_image

# The loader's view of an image is the stub's: the same sections at the same places, the same size
# of image; and ordinary ZIP tools read the archive after them.
ExpectLoadedAsTheStub() {
    local stub="$1" image="$2"
    diff <(objdump -h "$stub" | tail -n +4) <(objdump -h "$image" | tail -n +4) ||
        Fail "$image: the sections differ from the stub's"
    local before after
    before="$(objdump -p "$stub" | grep SizeOfImage)" || Fail "objdump -p $stub"
    after="$(objdump -p "$image" | grep SizeOfImage)" || Fail "objdump -p $image"
    [ "$before" = "$after" ] || Fail "$image: $after, the stub's $before"
    zipinfo "$image" >/dev/null || Fail "zipinfo does not read $image"
    unzip -tq "$image" >/dev/null || Fail "unzip -t fails on $image"
}

mkdir -p "$TEST_DIR/d"
seq 1 2000 >"$TEST_DIR/d/lines.txt"
(cd "$TEST_DIR/d" && zip -q -r ../in.zip .)

for options in "" "--crc-after-headers --message Hello"; do
    # shellcheck disable=SC2086
    "$MKSFX" $options "$BIN_DIR/mksfx_probe.exe" "$TEST_DIR/in.zip" "$TEST_DIR/image.exe" ||
        Fail "mksfx failed ($options)"
    ExpectLoadedAsTheStub "$BIN_DIR/mksfx_probe.exe" "$TEST_DIR/image.exe"
    WineStart probe "$TEST_DIR/image.exe"
    WineWait probe
    sed 's/^/    /' "$TEST_DIR/probe.out"
    [ "$WAIT_STATUS" -eq 0 ] || Fail "the image did not pass its checks ($options): $WAIT_STATUS"
    grep -q "^complete 1" "$TEST_DIR/probe.out" || Fail "record not completed"
    grep -q "^crc ok" "$TEST_DIR/probe.out" || Fail "no CRC check ran"
    grep -q "^entry 1" "$TEST_DIR/probe.out" || Fail "entry point check failed"
done

# A byte of the stub's data changed: start-up's CRC check shows the fixed header-corrupt text.
python3 - "$TEST_DIR/image.exe" <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
at = data.find(b'JQX\x01sfx\x02') - 1
data[at] ^= 0x01
open(path, 'wb').write(data)
PY
WineStart probe "$TEST_DIR/image.exe"
Drive texts "$APP_CAPTION" >"$TEST_DIR/box.txt" || Fail "no header-corrupt box"
CORRUPT_TEXT="Kolbex Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error"
HasVisibleText "$TEST_DIR/box.txt" "$CORRUPT_TEXT" || Fail "the box lacks the header-corrupt text"
Drive press "$APP_CAPTION" 1 || Fail "could not press OK"
WineWait probe
[ "$WAIT_STATUS" -eq 2 ] || Fail "expected JUMP_ABORT (2), got $WAIT_STATUS"

# The product with a 1 GB archive: one stored entry of zeros, the archive written sparse so that
# it costs no disk. The image and what comes out of it do, inside the session's prefix, which goes
# with the session; both are removed as soon as they are checked.
LARGE_BYTES=$((1 << 30))
python3 - "$TEST_DIR/large.zip" "$LARGE_BYTES" <<'PY' || Fail "could not make the large archive"
import struct, sys, zlib
path, size = sys.argv[1], int(sys.argv[2])
crc, zeros, left = 0, bytes(1 << 20), size
while left:
    crc = zlib.crc32(zeros[:min(left, len(zeros))], crc)
    left -= min(left, len(zeros))
name = b"zeros.bin"
local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 10, 0, 0, 0x5A21, 0x5A21, crc, size, size,
                    len(name), 0) + name
central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 10, 0, 0, 0x5A21, 0x5A21, crc, size,
                      size, len(name), 0, 0, 0, 0, 0, 0) + name
with open(path, "wb") as f:
    f.write(local)
    f.seek(len(local) + size)
    f.write(central)
    f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), len(local) + size, 0))
PY
# A file section that starts on a page boundary Wine maps; one that does not it reads whole. The
# stub is given a file length off the page size, so that an archive that were loaded with the
# program would show in its memory whatever the stub's size.
STUB="$PRODUCT"
if [ $(($(stat -c %s "$PRODUCT") % 4096)) -eq 0 ]; then
    STUB="$TEST_DIR/kolbex64-unaligned.exe"
    cp "$PRODUCT" "$STUB" && head -c 512 /dev/zero >>"$STUB" || Fail "could not copy the product"
fi
LARGE_IMAGE="$WINEPREFIX/drive_c/large.exe"
"$MKSFX" "$STUB" "$TEST_DIR/large.zip" "$LARGE_IMAGE" || Fail "mksfx failed on the large archive"
rm -f "$TEST_DIR/large.zip"
ExpectLoadedAsTheStub "$STUB" "$LARGE_IMAGE"

# GNU time's child is the Wine process that runs the program (it becomes the program by exec);
# what Wine starts besides, it does not wait for, and it is not counted.
printf '#!/bin/sh\nexec /usr/bin/time -f %%M -o "%s" "%s" "$@"\n' "$TEST_DIR/peak.txt" "$WINE" \
    >"$TEST_DIR/wine-timed"
chmod +x "$TEST_DIR/wine-timed"
PLAIN_WINE="$WINE"
WINE="$TEST_DIR/wine-timed"
# Unzipping 1 GB through 2 KB blocks takes its time under Wine, far longer than a program's step.
WINE_STEP_SECONDS=240 WineStart large 'C:\large.exe' -auto 'C:\unpacked'
WINE="$PLAIN_WINE"
WineWait large
[ "$WAIT_STATUS" -eq 0 ] || Fail "the large image did not unzip and end by itself: $WAIT_STATUS"
UNPACKED="$WINEPREFIX/drive_c/unpacked/zeros.bin"
[ "$(stat -c %s "$UNPACKED")" -eq "$LARGE_BYTES" ] || Fail "zeros.bin is not 1 GB"
cmp -s -n "$LARGE_BYTES" "$UNPACKED" /dev/zero || Fail "zeros.bin holds other bytes than zeros"
rm -rf "$WINEPREFIX/drive_c/unpacked" "$LARGE_IMAGE"
PEAK_KB="$(tail -n 1 "$TEST_DIR/peak.txt")"
echo "peak resident memory of the Wine process unzipping 1 GB: $PEAK_KB KB"
[ "$PEAK_KB" -lt 65536 ] || Fail "peak memory $PEAK_KB KB: the archive was loaded with the program"
echo "PASS"
