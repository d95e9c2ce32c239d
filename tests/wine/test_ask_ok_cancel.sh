#!/usr/bin/env bash
# The abort question on the real platform: a box with OK and Cancel and no icon, whose Esc key
# answers 0; the same box answered with OK gives 1, so 0 is the Esc key's doing.
# test_ask_ok_cancel.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
WineBeginSession "$1" wine_ask_ok_cancel

WineStart esc "$BIN_DIR/wine_smoke.exe" ask
Drive texts "$APP_CAPTION" >"$TEST_DIR/box.txt" || Fail "no question box"
echo "the box:"
sed 's/^/    /' "$TEST_DIR/box.txt"

HasVisibleText "$TEST_DIR/box.txt" "Abort unzip operation?" || Fail "the box lacks the question"
! ShowsIcon "$TEST_DIR/box.txt" || Fail "the question box shows an icon"
[ "$(VisibleButtons "$TEST_DIR/box.txt" | sort | tr '\n' ' ')" = "Cancel OK " ] ||
    Fail "the box must have exactly the buttons OK and Cancel"

Drive key "$APP_CAPTION" esc || Fail "could not send Esc"
WineWait esc
[ "$WAIT_STATUS" -eq 0 ] || Fail "expected exit code 0 after Esc, got $WAIT_STATUS"
[ "$(cat "$TEST_DIR/esc.out")" = "answer 0" ] || Fail "expected \"answer 0\" after Esc"

WineStart ok "$BIN_DIR/wine_smoke.exe" ask
Drive press "$APP_CAPTION" 1 || Fail "could not press OK"
WineWait ok
[ "$WAIT_STATUS" -eq 1 ] || Fail "expected exit code 1 after OK, got $WAIT_STATUS"
[ "$(cat "$TEST_DIR/ok.out")" = "answer 1" ] || Fail "expected \"answer 1\" after OK"
echo "PASS"
