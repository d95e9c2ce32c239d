#!/usr/bin/env bash
# An image of a 1 GB archive starts and unzips in automatic mode (-auto FOLDER) while the Wine
# process's peak resident memory stays under 64 MB: the loader maps only the program, whatever the
# archive's size, and the program reads its archive through its file.
# test_mksfx_large_image.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
# Writing a whole gigabyte is this test's one long step: on a machine busy with the other tests it
# takes several minutes, within CTest's limit of five times the usual one.
WINE_LIMIT_SECONDS=1800
BIN_DIR="$2"
MKSFX="$(dirname "$1")/tools/mksfx/mksfx"
PRODUCT="$BIN_DIR/../../shell/kolbex64.exe"
WineBeginSession "$1" wine_mksfx_large_image
source "$(dirname "$0")/mksfx_images.sh"

# One stored entry of zeros, the archive written sparse so that it costs no disk. The image and
# what comes out of it do, inside the session's prefix, which goes with the session; both are
# removed as soon as they are checked.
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
# Unzipping 1 GB through 2 KB blocks takes its time under Wine, far longer than a program's step:
# on an 8-core machine at a load of 40, 112 s. The limit leaves the rest of CTest's 300 s to the
# steps around it.
WINE_STEP_SECONDS=260 WineStart large 'C:\large.exe' -auto 'C:\unpacked'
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
