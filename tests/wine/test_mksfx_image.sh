#!/usr/bin/env bash
# Images made by the creating tool load on the real platform: the archive stands after the end of
# the program's file, so the loader sees the stub's own sections and size of image; the program
# sees the record the tool filled and passes its own CRC and entry-point checks; one changed byte
# in the stub part shows the header-corrupt box.
# test_mksfx_image.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
MKSFX="$(dirname "$1")/tools/mksfx/mksfx"
PRODUCT="$BIN_DIR/../../shell/kolbex64.exe"
WineBeginSession "$1" wine_mksfx_image
source "$(dirname "$0")/mksfx_images.sh"

mkdir -p "$TEST_DIR/d"
seq 1 2000 >"$TEST_DIR/d/lines.txt"
(cd "$TEST_DIR/d" && zip -q -r ../in.zip .)

for options in "" "--crc-after-headers --message Hello"; do
    # shellcheck disable=SC2086
    "$MKSFX" $options "$BIN_DIR/mksfx_probe.exe" "$TEST_DIR/in.zip" "$TEST_DIR/image.exe" ||
        Fail "mksfx failed ($options)"
    ExpectLoadedAsTheStub "$BIN_DIR/mksfx_probe.exe" "$TEST_DIR/image.exe"
    unzip -tq "$TEST_DIR/image.exe" >/dev/null || Fail "unzip -t fails on the image ($options)"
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

echo "PASS"
