#!/usr/bin/env bash
# An encrypted archive (zip -P) spanned over floppy disks whose ends fall inside encryption
# headers: the 12 bytes that begin an encrypted entry's data are data like the rest, and a
# spanning tool may cut them anywhere. mksfx keeps each header with its entry, so the test moves
# the ends of the disks it wrote back into the headers (5 and 11 bytes in). The program runs from
# disk 1 in automatic mode, gets the right password in its dialog, reads what each header lacks
# from the next disk, and ends with 0 and every file as unzip -P extracts it.
# test_e2e_spanned_password.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
WineBeginSession "$1" wine_e2e_spanned_password
source "$(dirname "$0")/program_images.sh"
source "$(dirname "$0")/e2e_archives.sh"

SRC="$TEST_DIR/src"
MakeSourceTree "$SRC"
# A second incompressible file, so that more than one disk ends inside an entry's data.
head -c 90000 /dev/urandom >"$SRC/bin/more.bin"
touch -d @1600000000 "$SRC/bin/more.bin"
ZIP="$TEST_DIR/locked.zip"
(cd "$SRC" && zip -q -r -X -P secret "$ZIP" .) || Fail "zip -P failed"
DISKS="$TEST_DIR/disks"
"$MKSFX" --span 65536 "$DISKS" "$PRODUCT" "$ZIP" "$TEST_DIR/set.exe" || Fail "mksfx --span failed"

# The disks' parts of the archive joined are the archive as the program reads it; each disk end
# that falls inside an encrypted entry's data moves back into that entry's encryption header.
python3 - "$DISKS" set.ZIP <<'PY' || Fail "could not cut a disk's end into an encryption header"
import os, struct, sys
disks, name = sys.argv[1], sys.argv[2]
paths = []
while os.path.isdir(os.path.join(disks, "disk%d" % (len(paths) + 1))):
    paths.append(os.path.join(disks, "disk%d" % (len(paths) + 1), name))
parts = [open(path, "rb").read() for path in paths]
stream = b"".join(parts)
starts = [sum(len(part) for part in parts[:i]) for i in range(len(parts))] + [len(stream)]
assert stream[:4] == b"PK\x07\x08", "no spanning marker"
at, into, moved = 4, [5, 11], 0
while stream[at:at + 4] == b"PK\x03\x04":
    flags, size = struct.unpack_from("<H", stream, at + 6)[0], struct.unpack_from("<I", stream, at + 18)[0]
    name_length, extra_length = struct.unpack_from("<HH", stream, at + 26)
    entry = stream[at + 30:at + 30 + name_length].decode()
    header = at + 30 + name_length + extra_length
    for disk in range(1, len(parts)):
        if flags & 1 and header + 12 < starts[disk] < header + size:
            starts[disk] = header + into[moved % len(into)]
            print("disk %d ends %d bytes into the encryption header of %s"
                  % (disk, starts[disk] - header, entry))
            moved += 1
            break
    at = header + size + (16 if flags & 8 else 0)
assert moved >= 2, "fewer than two disk ends inside encrypted entries' data"
for disk, path in enumerate(paths):
    open(path, "wb").write(stream[starts[disk]:starts[disk + 1]])
PY
COUNT="$(find "$DISKS" -maxdepth 1 -name 'disk*' | wc -l)"
echo "the set has $COUNT disks"

MakeFloppyDrive
Insert 1

WineStart set 'A:\set.EXE' -auto 'C:\out\set'
AnswerSetPrompts set secret
ExpectExit set
# unzip needs the password too; compare through a decrypted copy of the archive.
PLAIN="$TEST_DIR/plain.zip"
(mkdir -p "$TEST_DIR/plain" && cd "$TEST_DIR/plain" && unzip -q -P secret "$ZIP" &&
    zip -q -r -X "$PLAIN" .) || Fail "could not decrypt the archive for the comparison"
ExpectSameAsUnzip "$PLAIN" "$(WineFolder out/set)"
echo "PASS"
