#!/usr/bin/env bash
# An encrypted archive (zip -P) end to end, in one run of the program: the password dialog before
# the run; Escape cancels it and leaves the main dialog waiting; OK with an empty field keeps it
# open; the right password, confirmed with Enter, unzips what unzip -P does. The last entry was
# encrypted, so the next Unzip asks again: a wrong password ends in the engine's box, and the
# dialog ends with the files as they were. Started with -auto and stopped at the password, the
# program ends with 1. Screenshot: password-dialog.png.
# test_e2e_password.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
WineBeginSession "$1" wine_e2e_password
source "$(dirname "$0")/program_images.sh"
source "$(dirname "$0")/e2e_archives.sh"

SRC="$TEST_DIR/src"
MakeSourceTree "$SRC"
ZIP="$TEST_DIR/locked.zip"
(cd "$SRC" && zip -q -r -X -P secret "$ZIP" .) || Fail "zip -P failed"
MakeImageFrom "$ZIP" locked.exe --password --overwrite --folder 'C:\out\locked'
CAPTION="$APP_CAPTION - locked.exe"
PASSWORD_CAPTION="$APP_CAPTION - Password"
OUT="$(WineFolder out/locked)"
Type() {
    WineRun "$BIN_DIR/e2e_type.exe" "$@" || Fail "e2e_type $* failed"
}

echo "== Escape in the password dialog: no run, the main dialog waits with Unzip enabled"
RunImage locked locked.exe
Drive press "$CAPTION" 1 || Fail "could not press Unzip"
Drive texts "$PASSWORD_CAPTION" >"$TEST_DIR/password.txt" || Fail "no password dialog"
sed 's/^/    /' "$TEST_DIR/password.txt"
HasVisibleText "$TEST_DIR/password.txt" \
    'This self-extracting Zip file is password protected.\n\nPlease type the &password:' ||
    Fail "the password dialog lacks its prompt"
SaveScreenshot password-dialog
Drive key "$PASSWORD_CAPTION" esc || Fail "could not press Escape"
WaitForGone "$PASSWORD_CAPTION"
Drive wait "$CAPTION" >/dev/null || Fail "the main dialog is not enabled again"
[ ! -e "$OUT" ] || Fail "something was unzipped without a password"

echo "== OK with an empty field keeps the dialog; the right password, confirmed with Enter"
Drive press "$CAPTION" 1 || Fail "Unzip is not enabled after the cancelled prompt"
Drive press "$PASSWORD_CAPTION" 1 || Fail "no password dialog the second time"
# Once the dialog's thread has taken everything posted before, OK has been handled.
Drive sync "$PASSWORD_CAPTION" && Drive wait "$PASSWORD_CAPTION" 0 >/dev/null ||
    Fail "OK with an empty field closed the dialog"
Type "$PASSWORD_CAPTION" 402 secret
Drive key "$PASSWORD_CAPTION" enter || Fail "could not press Enter"
ExpectBox "$APP_CAPTION" "6 file(s) unzipped successfully" OK
Drive press "$APP_CAPTION" 1 || Fail "could not close the count box"
# unzip needs the password too; compare through a decrypted copy of the archive.
PLAIN="$TEST_DIR/plain.zip"
(mkdir -p "$TEST_DIR/plain" && cd "$TEST_DIR/plain" && unzip -q -P secret "$ZIP" &&
    zip -q -r -X "$PLAIN" .) || Fail "could not decrypt the archive for the comparison"
ExpectSameAsUnzip "$PLAIN" "$OUT"

echo "== the next Unzip asks again; a wrong password ends the run and the dialog"
Drive press "$CAPTION" 1 || Fail "could not press Unzip"
Type "$PASSWORD_CAPTION" 402 nope
Drive press "$PASSWORD_CAPTION" 1 || Fail "could not press OK"
ExpectBox "$APP_CAPTION" "Incorrect password specified" OK icon
Drive press "$APP_CAPTION" 1 || Fail "could not close the box"
ExpectExit locked 1
ExpectSameAsUnzip "$PLAIN" "$OUT"

# "-auto" posts its Unzip; cancelled at the password, the dialog waits, and closed then it has
# unzipped nothing: the program ends with 1, not with the 0 of a run that went to its end.
echo "== -auto: the posted Unzip asks for the password; Cancel, then Close ends with 1"
RunImage auto locked.exe -auto 'C:\out\auto'
Drive press "$PASSWORD_CAPTION" 2 || Fail "no password dialog to cancel"
WaitForGone "$PASSWORD_CAPTION"
Drive press "$CAPTION" 2 || Fail "could not press Close"
ExpectExit auto 1
[ ! -e "$(WineFolder out/auto)" ] || Fail "something was unzipped without a password"
echo "PASS"
