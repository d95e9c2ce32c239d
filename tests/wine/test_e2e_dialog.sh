#!/usr/bin/env bash
# The interactive Unzip command end to end: the folder typed into the field, the count box, a
# second Unzip that asks about every existing file (Yes, No, Yes), a third with the overwrite box
# ticked that asks nothing, and a last one cancelled at the question, which ends the dialog and
# the program with the files as they were. Screenshots: dialog-typed.png, count-box.png,
# overwrite-question.png.
# test_e2e_dialog.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
WineBeginSession "$1" wine_e2e_dialog
source "$(dirname "$0")/program_images.sh"
source "$(dirname "$0")/e2e_archives.sh"

SRC="$TEST_DIR/src"
mkdir -p "$SRC/sub"
printf 'alpha\n' >"$SRC/a.txt"
printf 'beta\n' >"$SRC/b.txt"
printf 'gamma\n' >"$SRC/sub/c.txt"
touch -d @1600000000 "$SRC/a.txt" "$SRC/b.txt" "$SRC/sub/c.txt"
ZIP="$TEST_DIR/three.zip"
(cd "$SRC" && zip -q -X -D "$ZIP" a.txt b.txt sub/c.txt) || Fail "zip failed"

MakeImageFrom "$ZIP" dialog.exe
CAPTION="$APP_CAPTION - dialog.exe"
OUT="$(WineFolder out/typed)"
Type() {
    WineRun "$BIN_DIR/e2e_type.exe" "$@" || Fail "e2e_type $* failed"
}
Question() {
    echo "File C:\\out\\typed\\$1 already exists.  Overwrite file?"
}
Spoil() {
    printf 'changed\n' >"$OUT/a.txt"
    printf 'changed\n' >"$OUT/b.txt"
    printf 'changed\n' >"$OUT/sub/c.txt"
}
ExpectContent() {
    [ "$(cat "$OUT/$1")" = "$2" ] || Fail "$1 holds \"$(cat "$OUT/$1")\", not \"$2\""
}
ExpectCount() {
    ExpectBox "$APP_CAPTION" "$1 file(s) unzipped successfully" OK
}

echo "== the folder typed into the field; Unzip; the count box"
RunImage dialog dialog.exe
Drive wait "$CAPTION" >/dev/null || Fail "no main dialog"
Type "$CAPTION" 106 'C:\out\typed'
SaveScreenshot dialog-typed
Drive press "$CAPTION" 1 || Fail "could not press Unzip"
ExpectCount 3
SaveScreenshot count-box
Drive press "$APP_CAPTION" 1 || Fail "could not close the count box"
ExpectSameAsUnzip "$ZIP" "$OUT"
[ "$(StatusLine "$CAPTION")" = "3 file(s) unzipped successfully" ] ||
    Fail "the status line does not show the count"

echo "== a second Unzip asks about each existing file: Yes, No, Yes"
Spoil
Drive press "$CAPTION" 1 || Fail "Unzip is not enabled again after a run"
ExpectBox "$APP_CAPTION" "$(Question a.txt)" "&Yes|&No|Cancel"
SaveScreenshot overwrite-question
Drive press "$APP_CAPTION" 6 || Fail "could not answer Yes"
ExpectBox "$APP_CAPTION" "$(Question b.txt)" "&Yes|&No|Cancel"
Drive press "$APP_CAPTION" 7 || Fail "could not answer No"
ExpectBox "$APP_CAPTION" "$(Question 'sub\c.txt')" "&Yes|&No|Cancel"
Drive press "$APP_CAPTION" 6 || Fail "could not answer Yes"
ExpectCount 2
Drive press "$APP_CAPTION" 1 || Fail "could not close the count box"
ExpectContent a.txt alpha
ExpectContent b.txt changed
ExpectContent sub/c.txt gamma

echo "== with the overwrite box ticked nothing is asked"
Spoil
Type --click "$CAPTION" 102
Drive press "$CAPTION" 1 || Fail "could not press Unzip"
ExpectCount 3
Drive press "$APP_CAPTION" 1 || Fail "could not close the count box"
ExpectSameAsUnzip "$ZIP" "$OUT"

echo "== Cancel at the question ends the run and the dialog; nothing more is written"
Spoil
Type --click "$CAPTION" 102
Drive press "$CAPTION" 1 || Fail "could not press Unzip"
ExpectBox "$APP_CAPTION" "$(Question a.txt)" "&Yes|&No|Cancel"
Drive press "$APP_CAPTION" 2 || Fail "could not answer Cancel"
ExpectExit dialog 1
ExpectContent a.txt changed
ExpectContent b.txt changed
ExpectContent sub/c.txt changed
echo "PASS"
