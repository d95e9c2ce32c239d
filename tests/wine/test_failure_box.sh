#!/usr/bin/env bash
# A failure report on the real platform: the error box shows the text with the stop icon and one
# OK button, and once it is closed the program resumes at its recovery point with JUMP_ABORT.
# test_failure_box.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
WineBeginSession "$1" wine_failure_box

WineStart smoke "$BIN_DIR/wine_smoke.exe" fail
Drive texts "$APP_CAPTION" >"$TEST_DIR/box.txt" || Fail "no error box"
echo "the box:"
sed 's/^/    /' "$TEST_DIR/box.txt"

HasVisibleText "$TEST_DIR/box.txt" "Unsupported compression method" || Fail "the box lacks the text"
ShowsIcon "$TEST_DIR/box.txt" || Fail "the box shows no icon"
[ "$(VisibleButtons "$TEST_DIR/box.txt")" = "OK" ] || Fail "the box must have the single button OK"

Drive press "$APP_CAPTION" 1 || Fail "could not press OK"
WineWait smoke
[ "$WAIT_STATUS" -eq 2 ] || Fail "expected exit code 2 (JUMP_ABORT), got $WAIT_STATUS"
[ "$(cat "$TEST_DIR/smoke.out")" = "resumed 2" ] || Fail "expected \"resumed 2\""
echo "PASS"
