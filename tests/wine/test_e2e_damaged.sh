#!/usr/bin/env bash
# Damaged images end in their box, then "Unzip Aborted" ends the dialog and the program with
# exit code 1; what was written before stays, nothing already in the folder is deleted and
# nothing is written outside it:
# - a payload cut short inside an entry's data (no end-record check): the read error, code 2;
# - a flipped byte in a deflated entry's data: the bad-CRC box naming the file;
# - a stored entry whose local header holds a wrong CRC: the bad-CRC box with both values.
# And entry names that climb out of the folder with ".." are passed over without a word.
# test_e2e_damaged.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
WineBeginSession "$1" wine_e2e_damaged
source "$(dirname "$0")/program_images.sh"
source "$(dirname "$0")/e2e_archives.sh"

# first.txt stored, then data.bin deflated (text, so that a flipped byte stays decodable), then
# last.txt; for the ".." image two more names that would land outside the folder.
python3 - "$TEST_DIR" <<'PY' || Fail "could not make the archives"
import os, sys, zipfile
root = sys.argv[1]
data = "".join("record %06d of the damaged test\n" % i for i in range(5000)).encode()
def make(name, extra=(), method=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(os.path.join(root, name), "w") as z:
        z.writestr(zipfile.ZipInfo("first.txt", (2020, 1, 2, 3, 4, 6)), b"first\n")
        z.writestr(zipfile.ZipInfo("data.bin", (2020, 1, 2, 3, 4, 8)), data,
                   compress_type=method)
        for n in extra:
            z.writestr(zipfile.ZipInfo(n, (2020, 1, 2, 3, 4, 8)), b"escaped\n")
        z.writestr(zipfile.ZipInfo("last.txt", (2020, 1, 2, 3, 4, 10)), b"last\n")
make("plain.zip")
make("stored.zip", method=zipfile.ZIP_STORED)
make("climb.zip", ("../escape.txt", "sub/../../escape2.txt"))
PY

# Edits an image: cut it inside an entry's data, flip a byte of that data, or set the entry's
# local CRC. The record's stub CRC and end-record offset are cleared so that start-up lets the
# image pass; a cut image gets its last section shortened to match, as the loader refuses a
# section that runs past the end of the file.
EditImage() {
    python3 - "$IMAGE_DIR/$1" "$2" "$3" <<'PY' || Fail "could not edit $1"
import struct, sys
path, how, name = sys.argv[1], sys.argv[2], sys.argv[3].encode()
data = bytearray(open(path, "rb").read())
record = data.find(b"JQX\x01sfx\x02")
struct.pack_into("<I", data, record + 8, 0)   # no stub CRC check
struct.pack_into("<I", data, record + 20, 0)  # no end-record check
at = -1
while True:
    at = data.find(b"PK\x03\x04", at + 1)
    assert at >= 0, "no local header for the entry"
    size = struct.unpack_from("<I", data, at + 18)[0]
    n, extra = struct.unpack_from("<HH", data, at + 26)
    if data[at + 30:at + 30 + n] == name:
        break
start = at + 30 + n + extra
if how == "cut":
    del data[start + size // 2:]
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections, optional = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    alignment = struct.unpack_from("<I", data, pe + 24 + 36)[0]
    data += bytes(-len(data) % alignment)
    last = pe + 24 + optional + 40 * (sections - 1)
    raw = struct.unpack_from("<I", data, last + 20)[0]
    struct.pack_into("<I", data, last + 16, len(data) - raw)
elif how == "flip":
    data[start + size // 2] ^= 0x55
elif how == "crc":
    struct.pack_into("<I", data, at + 14, 0x12345678)
open(path, "wb").write(data)
PY
}

OUT_ROOT="$(WineFolder out)"
Prepare() {
    mkdir -p "$OUT_ROOT/$1"
    printf 'keep me\n' >"$OUT_ROOT/$1/keep.txt"
}
ExpectUntouched() {
    [ "$(cat "$OUT_ROOT/$1/keep.txt")" = "keep me" ] || Fail "$1: keep.txt was changed or deleted"
    [ "$(cat "$OUT_ROOT/$1/first.txt")" = "first" ] || Fail "$1: first.txt is missing"
    [ ! -e "$OUT_ROOT/$1/last.txt" ] || Fail "$1: the run went on after the failure"
}

echo "== names with .. are passed over; nothing lands outside the folder"
MakeImageFrom "$TEST_DIR/climb.zip" climb.exe
RunImage climb climb.exe -auto 'C:\out\climb'
ExpectExit climb
(cd "$OUT_ROOT/climb" && find . -type f | sort) >"$TEST_DIR/climb.txt"
[ "$(paste -sd ' ' "$TEST_DIR/climb.txt")" = "./data.bin ./first.txt ./last.txt" ] ||
    Fail "the folder holds $(paste -sd ' ' "$TEST_DIR/climb.txt")"
[ -z "$(find "$WINEPREFIX/drive_c" -name 'escape*.txt')" ] || Fail "an entry escaped the folder"

echo "== a payload cut short"
Prepare cut
MakeImageFrom "$TEST_DIR/stored.zip" cut.exe
EditImage cut.exe cut data.bin
RunImage cut cut.exe -auto 'C:\out\cut'
ExpectBox "$APP_CAPTION" \
    'Error reading C:\test\cut.exe.  Possible cause: bad disk or file transfer error. <2>' OK icon
SaveScreenshot cut-box
Drive press "$APP_CAPTION" 1 || Fail "could not close the box"
ExpectExit cut 1
ExpectUntouched cut

echo "== a flipped byte in deflated data"
Prepare flip
MakeImageFrom "$TEST_DIR/plain.zip" flip.exe
EditImage flip.exe flip data.bin
RunImage flip flip.exe -auto 'C:\out\flip'
Drive texts "$APP_CAPTION" >"$TEST_DIR/flip-box.txt" || Fail "no box for the flipped byte"
sed 's/^/    /' "$TEST_DIR/flip-box.txt"
grep -q $'\tZIP damaged: file C:\\\\out\\\\flip\\\\data.bin: Bad CRC [0-9a-f]\\{8\\} (should be ' \
    "$TEST_DIR/flip-box.txt" || Fail "not the bad-CRC box for data.bin"
Drive press "$APP_CAPTION" 1 || Fail "could not close the box"
ExpectExit flip 1
ExpectUntouched flip

echo "== a wrong CRC in a stored entry's local header"
Prepare crc
printf 'old data\n' >"$OUT_ROOT/crc/data.bin"
MakeImageFrom "$TEST_DIR/plain.zip" crc.exe
EditImage crc.exe crc first.txt
RunImage crc crc.exe -auto 'C:\out\crc'
WANT_CRC="$(python3 -c 'import zlib; print("%08x" % zlib.crc32(b"first\n"))')"
ExpectBox "$APP_CAPTION" "ZIP damaged: file C:\\out\\crc\\first.txt: Bad CRC $WANT_CRC (should be 12345678).  Possible cause: file transfer error." OK icon
Drive press "$APP_CAPTION" 1 || Fail "could not close the box"
ExpectExit crc 1
# The damaged file stays, whole, as written; the run ends there.
[ "$(cat "$OUT_ROOT/crc/first.txt")" = "first" ] || Fail "the damaged file was not kept"
[ "$(cat "$OUT_ROOT/crc/data.bin")" = "old data" ] || Fail "the run went on after the failure"
[ "$(cat "$OUT_ROOT/crc/keep.txt")" = "keep me" ] || Fail "keep.txt was changed or deleted"
[ "$(find "$OUT_ROOT" -maxdepth 1 | sort | paste -sd ' ')" = \
    "$OUT_ROOT $OUT_ROOT/climb $OUT_ROOT/crc $OUT_ROOT/cut $OUT_ROOT/flip" ] ||
    Fail "something was written beside the target folders"
echo "PASS"
