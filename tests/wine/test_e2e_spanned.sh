#!/usr/bin/env bash
# A set spanned over three floppy disks end to end: the program runs from disk 1 in drive A: in
# automatic mode, asks for each next disk, the test swaps the disk behind the drive letter and
# answers, and the folder ends up holding what unzip extracts from the whole archive.
# Wine 8 keeps a drive's label once it has read it, also after the disk behind the letter has
# changed, where Windows reads the new disk's label: a set whose labels Wine reads would stop at
# the first swap. So the disks here carry no label, and every disk is asked for with the label
# prompt: the test inserts the disk asked for and answers Retry, and when the prompt comes again,
# Ignore, which takes the disk in the drive as it is. The insert prompt that a readable label
# leads to is answered too, should Wine report one. Screenshot: disk-prompt.png.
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
asked=0
shot=0
retried=0
# Each answer waits until its box has closed, so every box is read once.
while WaitForWindowOrEnd set "$APP_CAPTION"; do
    Drive texts "$APP_CAPTION" >"$TEST_DIR/box.txt" || Fail "the box went before it was read"
    text="$(awk -F'\t' '$1 == "Static" && $5 != "" && $5 != "(icon)" { print $5 }' \
        "$TEST_DIR/box.txt" | head -n 1)"
    case "$text" in
    "Please insert disk "*" in drive A:.")
        n="${text#Please insert disk }"
        n="${n%% *}"
        echo "asked for disk $n"
        asked=$((asked + 1))
        Insert "$n"
        Drive answer "$APP_CAPTION" 1 || Fail "could not press OK"
        ;;
    *"Insert disk number "*)
        n="${text##*Insert disk number }"
        n="${n%.}"
        if [ "$retried" = "$n" ]; then
            echo "the label prompt for disk $n again: the disk is taken as it is"
            Drive answer "$APP_CAPTION" 5 || Fail "could not press Ignore"
        else
            echo "the label prompt for disk $n: inserted, Retry"
            asked=$((asked + 1))
            if [ "$shot" -eq 0 ] && [ "$n" -ge 2 ]; then
                SaveScreenshot disk-prompt
                shot=1
            fi
            retried="$n"
            Insert "$n"
            Drive answer "$APP_CAPTION" 4 || Fail "could not press Retry"
        fi
        ;;
    *)
        sed 's/^/    /' "$TEST_DIR/box.txt"
        Fail "an unexpected box: $text"
        ;;
    esac
done
ExpectExit set
[ "$asked" -ge $((COUNT - 1)) ] || Fail "asked only $asked times for a disk; the set has $COUNT"
ExpectSameAsUnzip "$ZIP" "$(WineFolder out/set)"
echo "PASS"
