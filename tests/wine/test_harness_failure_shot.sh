#!/usr/bin/env bash
# The harness itself: a wait that fails photographs the screen at that moment, before the session
# ends any program, so that failure.png shows what the test was looking at. Two waits fail on
# purpose, each in a subshell with a short limit, while a program waits behind its box: one for a
# window that never comes, one for the end of that program. Each picture must show the box.
# test_harness_failure_shot.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
WineBeginSession "$1" wine_harness_failure_shot

WineStart box "$BIN_DIR/wine_smoke.exe" ask
Drive wait "$APP_CAPTION" >/dev/null || Fail "no question box"

# Runs the failing wait; its picture is kept as <name>.png. The box covers a few per cent of the
# screen, which is black where no window is.
ExpectPictureOfFailure() {
    local name="$1" shot="$TEST_DIR/$1.png" lit
    shift
    echo "== $name: a wait that fails on purpose (the FAIL line below is expected)"
    rm -f "$TEST_DIR/failure.png"
    if (WINE_LIMIT_SECONDS=3 && "$@"); then
        Fail "the wait of $name did not fail"
    fi
    mv "$TEST_DIR/failure.png" "$shot" || Fail "the failed wait of $name took no picture"
    lit="$(convert "$shot" -threshold 0 -format '%[fx:mean]' info:)"
    echo "$name.png: $lit of the screen is not black"
    awk -v lit="$lit" 'BEGIN { exit !(lit > 0.01) }' || Fail "$name.png does not show the box"
}

WaitForNoWindow() {
    Drive wait "No window has this caption" >/dev/null || Fail "no window, as meant"
}
ExpectPictureOfFailure window-wait WaitForNoWindow
ExpectPictureOfFailure end-wait WineWait box

echo "== the box is still there, and its program ends once it is answered"
Drive press "$APP_CAPTION" 1 || Fail "could not press OK"
WineWait box
[ "$WAIT_STATUS" -eq 1 ] || Fail "expected exit code 1 after OK, got $WAIT_STATUS"
echo "PASS"
