#!/usr/bin/env bash
# An automatic run stopped at the password dialog: "-auto" posts its Unzip, the password dialog of
# the encrypted archive is cancelled, and the main dialog waits; closed then, it has unzipped
# nothing, and the program ends with 1, not with the 0 of a run that went to its end.
# test_e2e_auto_password_cancelled.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
WineBeginSession "$1" wine_e2e_auto_password_cancelled
source "$(dirname "$0")/program_images.sh"
source "$(dirname "$0")/e2e_archives.sh"

SRC="$TEST_DIR/src"
MakeSourceTree "$SRC"
ZIP="$TEST_DIR/locked.zip"
(cd "$SRC" && zip -q -r -X -P secret "$ZIP" .) || Fail "zip -P failed"
MakeImageFrom "$ZIP" locked.exe --password
CAPTION="$APP_CAPTION - locked.exe"
PASSWORD_CAPTION="$APP_CAPTION - Password"
OUT="$(WineFolder out/locked)"

echo "== -auto: the posted Unzip asks for the password; Cancel, then Close"
RunImage locked locked.exe -auto 'C:\out\locked'
Drive press "$PASSWORD_CAPTION" 2 || Fail "no password dialog to cancel"
WaitForGone "$PASSWORD_CAPTION"
Drive press "$CAPTION" 2 || Fail "could not press Close"
ExpectExit locked 1
[ ! -e "$OUT" ] || Fail "something was unzipped without a password"
echo "PASS"
