#!/usr/bin/env bash
# Archives made to attack the program, run on the real platform:
# - entry names holding a NUL byte, as folders and as files, each followed by an ordinary entry:
#   they are passed over, the ordinary ones extracted, and nothing new appears anywhere on the
#   drive (the root and the program's own folder included) outside the target folder;
# - names with empty components ("/abs/", "a//", "\\srv\share\x") land inside the target;
# - an entry passed over whose claimed size is above 2 GB, in a sparse image: the next entry
#   beyond the hole is found and extracted (the engine alone, run_engine);
# - on a set spanned over floppy disks, a refused entry whose data runs onto the next disk by a
#   number of bytes that is no multiple of four: the entries after it are all extracted.
# The process result is 0 for each, since each run extracted everything it could.
# test_hostile_archives.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
WineBeginSession "$1" wine_hostile_archives
source "$(dirname "$0")/program_images.sh"
source "$(dirname "$0")/e2e_archives.sh"

# MakeZip <zip> <name>=<data>...: stored entries with exactly these name bytes (\x escapes
# allowed, \x7f standing for a NUL that the image gets after mksfx, which refuses NUL names);
# data "*N" stands for N bytes "r".
MakeZip() {
    python3 - "$@" <<'PY' || Fail "could not write $1"
import struct, sys, zlib
target, specs = sys.argv[1], sys.argv[2:]
local, central = bytearray(), bytearray()
for spec in specs:
    name, data = spec.split("=", 1)
    name = name.encode("latin-1").decode("unicode_escape").encode("latin-1")
    data = b"r" * int(data[1:]) if data.startswith("*") else data.encode()
    crc = zlib.crc32(data)
    at = len(local)
    local += struct.pack("<IHHHHHIIIHH", 0x04034B50, 10, 0, 0, 0, 0x21, crc, len(data),
                         len(data), len(name), 0) + name + data
    central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 10, 0, 0, 0, 0x21, crc,
                           len(data), len(data), len(name), 0, 0, 0, 0, 0, at) + name
end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(specs), len(specs), len(central),
                  len(local), 0)
open(target, "wb").write(local + central + end)
PY
}

# Every path on drive C: but the system's own folder, one a line.
DriveListing() {
    (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -print | sort)
}

echo "== names holding a NUL are passed over; the ordinary entries after them are extracted"
MakeZip "$TEST_DIR/nul.zip" \
    'C:/nulescape/deeper/x\x7f/=' ok1.txt=one \
    'nulescape-rel/x\x7f/=' ok2.txt=two \
    '\\nulescape-root\\x\x7f/=' ok3.txt=three \
    '../../nulescape/x\x7f/=' ok4.txt=four \
    'C:/nulescape/deeper/y\x7f.txt=file data' ok5.txt=five \
    'nulescape-rel/y\x7f.txt=file data' ok6.txt=six \
    '\\nulescape-root\\y\x7f.txt=file data' ok7.txt=seven \
    '../../nulescape/y\x7f.txt=file data' ok8.txt=eight
MakeImageFrom "$TEST_DIR/nul.zip" nulnames.exe --auto --overwrite
python3 - "$IMAGE_DIR/nulnames.exe" <<'PY' || Fail "could not put the NULs into the image"
import sys
path = sys.argv[1]
data = open(path, "rb").read()
count = data.count(b"x\x7f/") + data.count(b"y\x7f.txt")
assert count == 16, count  # eight names, each in its local and its central header
open(path, "wb").write(data.replace(b"x\x7f/", b"x\x00/").replace(b"y\x7f.txt", b"y\x00.txt"))
PY
DriveListing >"$TEST_DIR/before.txt"
RunImage nulnames nulnames.exe -auto 'C:\out\names'
ExpectExit nulnames 0
DriveListing >"$TEST_DIR/after.txt"
NEW="$(comm -13 "$TEST_DIR/before.txt" "$TEST_DIR/after.txt" | grep -v -e '^\./out$' -e '^\./out/names\(/\|$\)' || true)"
[ -z "$NEW" ] || Fail "new outside the target: $NEW"
[ "$(ls "$(WineFolder out/names)" | paste -sd ' ')" = \
    "ok1.txt ok2.txt ok3.txt ok4.txt ok5.txt ok6.txt ok7.txt ok8.txt" ] ||
    Fail "the target holds $(ls "$(WineFolder out/names)" | paste -sd ' ')"
[ "$(cat "$(WineFolder out/names)/ok8.txt")" = eight ] || Fail "ok8.txt is not whole"
[ -z "$(find "$WINEPREFIX/drive_c" / -maxdepth 1 -iname '*nulescape*' 2>/dev/null)" ] ||
    Fail "a nulescape folder was made"

echo "== empty path components land inside the target"
MakeZip "$TEST_DIR/empty.zip" '/abs/=' 'a//=' '\\\\srv\\share\\x=unc' 'b//c.txt=bc'
MakeImageFrom "$TEST_DIR/empty.zip" empty.exe --auto --overwrite
RunImage empty empty.exe -auto 'C:\out\empty'
ExpectExit empty 0
OUT="$(WineFolder out/empty)"
[ -d "$OUT/abs" ] && [ -d "$OUT/a" ] || Fail "the folders were not made inside the target"
[ "$(cat "$OUT/srv/share/x")" = unc ] && [ "$(cat "$OUT/b/c.txt")" = bc ] ||
    Fail "the files were not written inside the target"

echo "== an entry of more than 2 GB is passed over to the entry beyond it"
SKIPPED=$((0x90000000))
MakeZip "$TEST_DIR/big.zip" '../big='
MakeZip "$TEST_DIR/after.zip" 'after.txt=after'
"$MKSFX" "$BIN_DIR/run_engine.exe" "$TEST_DIR/big.zip" "$IMAGE_DIR/big.exe" ||
    Fail "mksfx could not make big.exe"
# The entry claims SKIPPED bytes; the next record stands that far behind its name, past a hole.
python3 - "$IMAGE_DIR/big.exe" "$SKIPPED" "$TEST_DIR/after.zip" <<'PY' || Fail "no sparse image"
import struct, sys
path, skipped, tail_zip = sys.argv[1], int(sys.argv[2]), sys.argv[3]
data = bytearray(open(path, "rb").read())
at = data.find(b"PK\x03\x04")
assert at >= 0 and data.find(b"PK\x03\x04", at + 1) < 0
struct.pack_into("<II", data, at + 18, skipped, skipped)
with open(path, "r+b") as f:
    f.write(data)
    f.seek(at + 30 + len(b"../big") + skipped)
    f.write(open(tail_zip, "rb").read())
PY
ls -ls "$IMAGE_DIR/big.exe"
WineStart big 'C:\test\big.exe' 'C:\out\big'
WineWait big
[ "$WAIT_STATUS" -eq 0 ] || Fail "big: expected 0, got $WAIT_STATUS"
grep -q '^run 0 files 1$' "$TEST_DIR/big.out" || Fail "big: not one file extracted"
[ "$(cat "$(WineFolder out/big)/after.txt")" = after ] || Fail "after.txt is not whole"
rm -f "$IMAGE_DIR/big.exe"

echo "== a refused entry whose data crosses a disk's end; the entries after it are extracted"
DISKS="$TEST_DIR/disks"
for size in 150000 150001 150002 150003; do
    MakeZip "$TEST_DIR/span.zip" first.txt=first "../up.bin=*$size" after1.txt=one after2.txt=two
    rm -rf "$DISKS"
    "$MKSFX" --span 131072 "$DISKS" "$PRODUCT" "$TEST_DIR/span.zip" "$TEST_DIR/span.exe" ||
        Fail "mksfx --span failed"
    # What of the refused data lies on the disk that holds the next header.
    REST="$(python3 - "$DISKS" <<'PY'
import os, sys
for disk in sorted(os.listdir(sys.argv[1])):
    for name in os.listdir(os.path.join(sys.argv[1], disk)):
        data = open(os.path.join(sys.argv[1], disk, name), "rb").read()
        at = data.find(b"after1.txt")
        if at >= 0 and disk != "disk1":
            print(at - 30)
PY
)"
    echo "size $size: ${REST:-no} bytes of it on the next header's disk"
    [ -n "$REST" ] && [ $((REST % 4)) -ne 0 ] && break
done
[ -n "$REST" ] && [ $((REST % 4)) -ne 0 ] || Fail "no layout puts a rest of 4n+k on a disk"
MakeFloppyDrive
Insert 1
WineStart span 'A:\span.EXE' -auto 'C:\out\span'
AnswerSetPrompts span
ExpectExit span 0
[ "$(ls "$(WineFolder out/span)" | paste -sd ' ')" = "after1.txt after2.txt first.txt" ] ||
    Fail "the target holds $(ls "$(WineFolder out/span)" | paste -sd ' ')"
[ "$(cat "$(WineFolder out/span)/after2.txt")" = two ] || Fail "after2.txt is not whole"
echo "PASS"
