#!/usr/bin/env bash
# A set spanned over three floppy disks end to end: the program runs from disk 1 in drive A: in
# automatic mode, asks for each next disk, the test swaps the disk behind the drive letter and
# answers, and the folder ends up holding what unzip extracts from the whole archive.
# Wine 8 keeps a drive's label once it has read it, also after the disk behind the letter has
# changed, where Windows reads the new disk's label: a set whose labels Wine reads would stop at
# the first swap. So the disks here carry no label, and every disk is asked for with the label
# prompt (AnswerSetPrompts says how it is answered). Screenshot: disk-prompt.png.
# test_e2e_spanned.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
WineBeginSession "$1" wine_e2e_spanned
source "$(dirname "$0")/program_images.sh"
source "$(dirname "$0")/e2e_archives.sh"

SRC="$TEST_DIR/src"
mkdir -p "$SRC/docs"
head -c 200000 /dev/urandom >"$SRC/random.bin"
python3 -c 'import sys; sys.stdout.write("".join("line %06d\n" % i for i in range(30000)))' \
    >"$SRC/docs/lines.txt"
printf 'small\n' >"$SRC/small.txt"
touch -d @1600000000 "$SRC/random.bin" "$SRC/docs/lines.txt" "$SRC/small.txt"
ZIP="$TEST_DIR/set.zip"
(cd "$SRC" && zip -q -r -X "$ZIP" .) || Fail "zip failed"
DISKS="$TEST_DIR/disks"
"$MKSFX" --span 131072 "$DISKS" "$PRODUCT" "$ZIP" "$TEST_DIR/set.exe" || Fail "mksfx --span failed"
COUNT="$(find "$DISKS" -maxdepth 1 -name 'disk*' | wc -l)"
echo "the set has $COUNT disks"
[ "$COUNT" -ge 3 ] || Fail "expected at least three disks"
for disk in "$DISKS"/disk*; do
    grep -q '^PKBACK# ' "$disk/label" || Fail "$disk is labelled $(cat "$disk/label")"
done

MakeFloppyDrive
Insert 1

WineStart set 'A:\set.EXE' -auto 'C:\out\set'
AnswerSetPrompts set
ExpectExit set
[ "$PROMPTS_ANSWERED" -ge $((COUNT - 1)) ] ||
    Fail "asked only $PROMPTS_ANSWERED times for a disk; the set has $COUNT"
ExpectSameAsUnzip "$ZIP" "$(WineFolder out/set)"
echo "PASS"
