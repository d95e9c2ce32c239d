#!/usr/bin/env bash
# A failure outside an extraction run while the main dialog is up belongs to the start-up recovery
# point, below the system's dialog loop. The program must show the failure's box and then end
# cleanly with process result 1, never jump back across that loop (on 32-bit Windows that would leave
# the exception-handler chain pointing into dead frames). The probe is the real start-up and dialog
# with an Unzip command that reports a failure; it prints "returned" if ExtractorMain ever returns.
# test_main_dialog_failure.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
WineBeginSession "$1" wine_main_dialog_failure
source "$(dirname "$0")/program_images.sh"

MakeImageFrom "$BIN_DIR/startup_probe.exe" probe.exe --folder 'C:\out'
RunImage probe probe.exe
Drive wait "$APP_CAPTION - probe.exe" || Fail "no main dialog"
Drive press "$APP_CAPTION - probe.exe" 1 || Fail "could not press Unzip"
ExpectBox "$APP_CAPTION" "Probe failure inside the main dialog" OK icon
Drive press "$APP_CAPTION" 1 || Fail "could not close the failure box"
WineWait probe
[ "$WAIT_STATUS" -eq 1 ] || Fail "the program ended with $WAIT_STATUS, not 1"
if grep -q returned "$TEST_DIR/probe.out"; then
    Fail "start-up resumed after the failure instead of ending the process"
fi
echo "PASS"
