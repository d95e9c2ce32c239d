#!/usr/bin/env bash
# The progress meter and the abort question end to end. The overwrite question for an existing
# first file holds each run still, so the meter can be seen at a known point:
# - a large archive (end record past 512 KB) shows the meter at once, behind the question;
# - a small one holds it back: behind the question the status line is still there, and the first
#   tick after the box has gone shows the meter, since little is written by then;
# - a key press on the dialog during the run asks whether to abort, and so does Alt+F4: No goes
#   on to the count, Yes ends the run with "Unzip Aborted" and the dialog (process result 1), and
#   what was written stays.
# Screenshots: large-at-once.png, small-held-back.png, small-by-timer.png, after-run.png.
# test_e2e_meter.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
WineBeginSession "$1" wine_e2e_meter
source "$(dirname "$0")/program_images.sh"
source "$(dirname "$0")/e2e_archives.sh"

SRC="$TEST_DIR/src"
mkdir -p "$SRC"
printf 'alpha\n' >"$SRC/a.txt"
head -c 700000 /dev/urandom >"$SRC/random.bin"
# 300 MB of zeros pack into less than 512 KB: a small archive with a long run.
head -c 300000000 /dev/zero >"$SRC/zeros.bin"
(cd "$SRC" && zip -q -X "$TEST_DIR/large.zip" a.txt random.bin &&
    zip -q -X "$TEST_DIR/small.zip" a.txt zeros.bin) || Fail "zip failed"
rm "$SRC/zeros.bin"
ls -l "$TEST_DIR"/*.zip
MakeImageFrom "$TEST_DIR/large.zip" large.exe --folder 'C:\out\large'
MakeImageFrom "$TEST_DIR/small.zip" small.exe --folder 'C:\out\small'
for name in large small; do
    mkdir -p "$(WineFolder "out/$name")"
    printf 'old\n' >"$(WineFolder "out/$name")/a.txt"
done
QUESTION_LARGE='File C:\out\large\a.txt already exists.  Overwrite file?'
QUESTION_SMALL='File C:\out\small\a.txt already exists.  Overwrite file?'
ASK_ABORT='Abort unzip operation?'

# The main dialog's controls while it waits behind a box.
MeterState() {
    Drive peek "$1" | awk -F'\t' '$2 == 201 { print $3 }'
}

echo "== a large archive: the meter at once"
RunImage large large.exe
Drive press "$APP_CAPTION - large.exe" 1 || Fail "could not press Unzip"
ExpectBox "$APP_CAPTION" "$QUESTION_LARGE" "&Yes|&No|Cancel"
[ "$(MeterState "$APP_CAPTION - large.exe")" = visible ] || Fail "the meter is not shown at once"
SaveScreenshot large-at-once
Drive press "$APP_CAPTION" 7 || Fail "could not answer No"
ExpectBox "$APP_CAPTION" "1 file(s) unzipped successfully" OK
Drive press "$APP_CAPTION" 1 || Fail "could not close the count box"
Drive texts "$APP_CAPTION - large.exe" >"$TEST_DIR/after.txt" || Fail "no main dialog"
awk -F'\t' '$2 == 201 && $3 == "hidden" { ok = 1 } END { exit !ok }' "$TEST_DIR/after.txt" ||
    Fail "the meter is still shown after the run"
HasVisibleText "$TEST_DIR/after.txt" "1 file(s) unzipped successfully" ||
    Fail "the status line is not back with the result"
SaveScreenshot after-run
Drive press "$APP_CAPTION - large.exe" 2 || Fail "could not press Close"
ExpectExit large
cmp "$SRC/random.bin" "$(WineFolder out/large)/random.bin" || Fail "random.bin differs"

echo "== a small archive: held back, then shown by the timer; a key press asks to abort"
CAPTION="$APP_CAPTION - small.exe"
RunImage small small.exe
Drive press "$CAPTION" 1 || Fail "could not press Unzip"
ExpectBox "$APP_CAPTION" "$QUESTION_SMALL" "&Yes|&No|Cancel"
# Ticks come while the box is up, but none may act: two of the meter's timer (69) taken by the
# dialog's thread, the first of them handled in full.
Drive ticks "$CAPTION" 69 2 || Fail "the meter's timer did not tick while the question was up"
[ "$(MeterState "$CAPTION")" = hidden ] || Fail "the meter came while the question was up"
SaveScreenshot small-held-back
Drive press "$APP_CAPTION" 6 || Fail "could not answer Yes"
# The first tick after the box has gone shows the meter; a key pressed before it would put up the
# abort question, behind which ticks wait.
Drive state "$CAPTION" 201 visible || Fail "the timer did not show the meter"
SaveScreenshot small-by-timer
Drive key "$CAPTION" space || Fail "could not press a key on the dialog"
ExpectBox "$APP_CAPTION" "$ASK_ABORT" "&Yes|&No" icon
[ "$(MeterState "$CAPTION")" = visible ] || Fail "the meter went away behind the abort question"
Drive press "$APP_CAPTION" 7 || Fail "could not answer No"
# Alt+F4 reaches the dialog as Close: during a run it asks as a key press does, and No goes on to
# the count; the dialog never ends under the run.
Drive key "$CAPTION" alt+f4 || Fail "the run did not go on after No"
ExpectBox "$APP_CAPTION" "$ASK_ABORT" "&Yes|&No" icon
# The question must be gone before the count is waited for: it has the count box's caption.
Drive answer "$APP_CAPTION" 7 || Fail "could not answer No"
# The rest of the 300 MB is written first: this test's one long step. On a machine busy with
# other tests, Wine wrote 60 MB of it in four minutes, so the wait for the count alone has a
# longer limit (within CTest's, five times the usual one).
WINE_LIMIT_SECONDS=1800 ExpectBox "$APP_CAPTION" "2 file(s) unzipped successfully" OK
Drive press "$APP_CAPTION" 1 || Fail "could not close the count box"
cmp "$(WineFolder out/small)/zeros.bin" <(head -c 300000000 /dev/zero) ||
    Fail "zeros.bin is not whole after the run went on"

echo "== the second run: Alt+F4 and Yes end it with Unzip Aborted, and the program with 1"
Drive press "$CAPTION" 1 || Fail "could not press Unzip again"
ExpectBox "$APP_CAPTION" "$QUESTION_SMALL" "&Yes|&No|Cancel"
Drive press "$APP_CAPTION" 6 || Fail "could not answer Yes"
ExpectBox "$APP_CAPTION" 'File C:\out\small\zeros.bin already exists.  Overwrite file?' \
    "&Yes|&No|Cancel"
Drive press "$APP_CAPTION" 6 || Fail "could not answer Yes"
Drive key "$CAPTION" alt+f4 || Fail "could not press Alt+F4 on the dialog"
ExpectBox "$APP_CAPTION" "$ASK_ABORT" "&Yes|&No" icon
Drive press "$APP_CAPTION" 6 || Fail "could not answer Yes"
ExpectExit small 1
[ "$(cat "$(WineFolder out/small)/a.txt")" = alpha ] || Fail "a.txt was not overwritten"
ZEROS="$(WineFolder out/small)/zeros.bin"
[ -f "$ZEROS" ] || Fail "the file written in part was deleted"
SIZE="$(stat -c %s "$ZEROS")"
echo "zeros.bin holds $SIZE bytes when the run was aborted"
[ "$SIZE" -lt 300000000 ] || Fail "the run was not aborted"
cmp -n "$SIZE" "$ZEROS" /dev/zero || Fail "what was written is not what the entry holds"
echo "PASS"
