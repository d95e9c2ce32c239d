#!/usr/bin/env bash
# Where the main dialog's folder and title come from: TMP when the image names no folder, the
# program's own folder for "." (and only for that text); the custom title or "Setup" on the
# dialog; the file name in the introduction up to 24 characters, and cut in the help text when
# it would not fit; AUTO's folder argument, read
# while the automatic run waits behind the password dialog (refused: the dialog stays open).
# test_main_dialog_folder.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
WineBeginSession "$1" wine_main_dialog_folder
source "$(dirname "$0")/program_images.sh"

echo "== no folder in the image: TMP"
mkdir -p "$WINEPREFIX/drive_c/tmp dir"
SetRegistry 'HKCU\Environment' /v TMP /d 'C:\tmp dir'
MakeImage tmp.exe
RunImage tmp tmp.exe
ReadDialog "$APP_CAPTION - tmp.exe"
ExpectControl 106 'C:\tmp dir'
CloseDialog "$APP_CAPTION - tmp.exe" tmp

echo "== \".\": the program's own folder; a name of 24 characters stands in the introduction"
NAME24="abcdefghijklmnopqrst.exe"
MakeImage "$NAME24" --folder .
RunImage dot "$NAME24"
ReadDialog "$APP_CAPTION - $NAME24"
ExpectControl 106 'C:\test'
ExpectControl 101 "To unzip all files in $NAME24 to the specified folder press the Unzip button."
CloseDialog "$APP_CAPTION - $NAME24" dot

echo "== a name of 25 characters gives way in the introduction, not in the title"
NAME25="abcdefghijklmnopqrstu.exe"
MakeImage "$NAME25" --folder ./
RunImage long "$NAME25"
ReadDialog "$APP_CAPTION - $NAME25"
ExpectControl 101 "To unzip all files in this self-extractor file to the specified folder press the Unzip button."
ExpectControl 106 './'
CloseDialog "$APP_CAPTION - $NAME25" long

echo "== a file name of 246 characters: the help text is cut to its 500-byte buffer"
NAME246="$(printf 'n%.0s' $(seq 242)).exe"
# Made under a short name: the tool's temporary file beside it would pass the host's name limit.
MakeImage short.exe
mv "$IMAGE_DIR/short.exe" "$IMAGE_DIR/$NAME246"
RunImage longhelp "$NAME246"
Drive press "$APP_CAPTION - $NAME246" 104 || Fail "could not press Help"
Drive texts "$APP_CAPTION" >"$TEST_DIR/help.txt" || Fail "no help box"
HELP_SHOWN="$(awk -F'\t' '$2 == "65535" { print $5 }' "$TEST_DIR/help.txt" | sed 's/\\n/\n/g')"
echo "help text: ${#HELP_SHOWN} characters"
[ "${#HELP_SHOWN}" -eq 499 ] || Fail "the help text is ${#HELP_SHOWN} characters, not the 499 that fit"
[[ "$HELP_SHOWN" == "To unzip all files in nnnnnnnnnn"* ]] || Fail "the help text does not name the file"
Drive press "$APP_CAPTION" 1 || Fail "could not close the help box"
CloseDialog "$APP_CAPTION - $NAME246" longhelp

echo "== the custom title on the dialog, or Setup when it is empty"
MakeImage titled.exe --title "My Setup" --title-on-dialog
RunImage titled titled.exe
ReadDialog "My Setup"
CloseDialog "My Setup" titled
MakeImage untitled.exe --title-on-dialog
RunImage untitled untitled.exe
ReadDialog "Setup"
CloseDialog "Setup" untitled

echo "== AUTO with a folder: the field shows it while the run asks for the password"
MakeImage auto.exe --password --folder 'C:\configured'
RunImage auto auto.exe -auto 'C:\auto dir'
Drive wait "$APP_CAPTION - Password" || Fail "no password dialog in automatic mode"
ReadDialog "$APP_CAPTION - auto.exe"
ExpectControl 106 'C:\auto dir'
SaveScreenshot auto_password
Drive key "$APP_CAPTION - Password" esc || Fail "could not cancel the password"
# Closed after its Unzip stopped at the password, the automatic run unzipped nothing: 1.
Drive press "$APP_CAPTION - auto.exe" 2 || Fail "could not press Close"
ExpectExit auto 1

echo "PASS"
