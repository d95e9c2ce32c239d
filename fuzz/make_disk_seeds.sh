#!/usr/bin/env bash
# Makes the seeds of the disk-set fuzzer (disks_fuzz.cpp) in tests/fixtures/disks: small archives
# spanned by mksfx over disks of 1300 bytes, each set written as one input, the program on disk 1
# first and then each disk's archive file, every piece after the mark "#KXDISK#".
#   plain.disks      stored and deflated entries and a folder, data running on across disks
#   exe.disks        the same with --span-exe: the archive in the .EXE file of every disk
#   encrypted.disks  zip -P (the fuzzer's password "fuzz"), disk ends moved 5 and 11 bytes into
#                    encryption headers
#   skips.disks      a second entry of the same name (declined at the overwrite question) and a
#                    refused name, each with data over more than one disk, passed over
# and one seed of the whole-run fuzzer (run_fuzz.cpp) in tests/fixtures/run:
#   repeats-spanned.exe  disk 1 of a --span-exe set whose archive holds one name 70 times before
#                    an entry that runs on to disk 2: more boxes than any fixed count of answers
# make_disk_seeds.sh MKSFX (build/tools/mksfx/mksfx); needs zip and python3.
set -euo pipefail
MKSFX="$(realpath "$1")"
HERE="$(cd "$(dirname "$0")/../tests/fixtures/disks" && pwd)"
RUN_SEEDS="$(cd "$(dirname "$0")/../tests/fixtures/run" && pwd)"
export HERE
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

# The smallest program mksfx takes: a PE32+ header and one section holding the record's marker.
python3 - <<'PY'
import struct
stub = bytearray(0x400)
stub[0:2] = b"MZ"
struct.pack_into("<I", stub, 60, 0x40)
nt = 0x40
stub[nt:nt + 4] = b"PE\0\0"
struct.pack_into("<HHIIIHH", stub, nt + 4, 0x8664, 1, 0, 0, 0, 240, 0x22)
opt = nt + 24
struct.pack_into("<H", stub, opt, 0x20B)
struct.pack_into("<I", stub, opt + 16, 0x1000)
struct.pack_into("<II", stub, opt + 24, 0, 1)
struct.pack_into("<II", stub, opt + 32, 0x1000, 0x200)
struct.pack_into("<H", stub, opt + 48, 6)
struct.pack_into("<II", stub, opt + 56, 0x2000, 0x200)
struct.pack_into("<H", stub, opt + 68, 2)
struct.pack_into("<I", stub, opt + 108, 16)
section = opt + 240
stub[section:section + 5] = b".data"
struct.pack_into("<IIII", stub, section + 8, 0x200, 0x1000, 0x200, 0x200)
struct.pack_into("<I", stub, section + 36, 0xC0000040)
stub[0x200:0x208] = b"JQX\x01sfx\x02"
open("stub.exe", "wb").write(stub)
PY

mkdir -p src/dir
echo "alpha" >src/a.txt
for i in $(seq 1 120); do echo "line $i of the second file"; done >src/dir/b.txt
python3 -c 'import random; random.seed(7); open("src/c.bin","wb").write(bytes(random.getrandbits(8) for _ in range(1500)))'
touch -d @1600000000 src/a.txt src/dir src/dir/b.txt src/c.bin
(cd src && zip -q -r -X ../plain.zip a.txt dir c.bin)
(cd src && zip -q -r -X -P fuzz ../encrypted.zip a.txt dir c.bin)
python3 - <<'PY'
import random, warnings, zipfile
warnings.simplefilter("ignore")  # the second a.txt is meant
random.seed(9)
with zipfile.ZipFile("skips.zip", "w") as z:
    for name, data in [("a.txt", b"alpha\n"),
                       ("../up.txt", bytes(random.getrandbits(8) for _ in range(1500))),
                       ("a.txt", bytes(random.getrandbits(8) for _ in range(2700))),
                       ("after.txt", b"after\n")]:
        z.writestr(zipfile.ZipInfo(name, (2020, 9, 13, 12, 26, 40)), data)
random.seed(5)
with zipfile.ZipFile("repeats.zip", "w") as z:
    for name, data in [("a", b"")] * 70 + [("b", bytes(random.getrandbits(8) for _ in range(1500)))]:
        z.writestr(zipfile.ZipInfo(name, (2020, 9, 13, 12, 26, 40)), data)
PY

# span NAME ZIP [OPTION]: the set in NAME/disk1, disk2, ...
span() {
    "$MKSFX" --span 1300 "$1" "${@:3}" stub.exe "$2" "$1.exe" >/dev/null
}
span plain plain.zip
span exe plain.zip --span-exe
span encrypted encrypted.zip
span skips skips.zip
"$MKSFX" --span 3800 repeats --span-exe stub.exe repeats.zip repeats.exe >/dev/null
cp repeats/disk1/repeats.EXE "$RUN_SEEDS/repeats-spanned.exe"

# join NAME EXT [MOVE]: one input of the set NAME whose archive is in the EXT files; with MOVE, each
# disk end inside an encrypted entry's data first moves back into its encryption header.
python3 - <<'PY'
import os, struct, sys

MARK = b"#KXDISK#"

def disks(name, ext):
    paths = []
    while os.path.isdir("%s/disk%d" % (name, len(paths) + 1)):
        paths.append("%s/disk%d/%s.%s" % (name, len(paths) + 1, name, ext))
    return [open(p, "rb").read() if os.path.exists(p) else b"" for p in paths]

def move_into_headers(parts):
    stream = b"".join(parts)
    starts = [sum(len(p) for p in parts[:i]) for i in range(len(parts))] + [len(stream)]
    at, into, moved = 4, [5, 11], 0
    while stream[at:at + 4] == b"PK\x03\x04":
        flags = struct.unpack_from("<H", stream, at + 6)[0]
        size = struct.unpack_from("<I", stream, at + 18)[0]
        name_length, extra_length = struct.unpack_from("<HH", stream, at + 26)
        header = at + 30 + name_length + extra_length
        for disk in range(1, len(parts)):
            if flags & 1 and header + 12 < starts[disk] < header + size:
                starts[disk] = header + into[moved % len(into)]
                moved += 1
                break
        at = header + size + (16 if flags & 8 else 0)
    assert moved >= 2, "fewer than two disk ends inside encrypted entries' data"
    return [stream[starts[i]:starts[i + 1]] for i in range(len(parts))]

def write(name, program, parts):
    with open(os.path.join(os.environ["HERE"], name + ".disks"), "wb") as out:
        out.write(program + b"".join(MARK + p for p in parts))

for name in ["plain", "encrypted", "skips"]:
    parts = disks(name, "ZIP")
    assert len(parts) >= 3, name + ": fewer than three disks"
    if name == "encrypted":
        parts = move_into_headers(parts)
    write(name, open("%s/disk1/%s.EXE" % (name, name), "rb").read(), parts)
exe = disks("exe", "EXE")
write("exe", exe[0], [b""] + exe[1:])
PY
