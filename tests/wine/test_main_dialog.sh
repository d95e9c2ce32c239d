#!/usr/bin/env bash
# The main dialog on the real platform: its texts, title and folder from the configuration block,
# the Help and About boxes, the folder browser (Cancel leaves the folder), and Run archiver, first
# with no archiver registered (its box, the dialog stays), then with a stand-in archiver that
# records the command line it gets (the dialog ends, exit code 0). A screenshot of the dialog is
# kept beside the log.
# test_main_dialog.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
WineBeginSession "$1" wine_main_dialog
source "$(dirname "$0")/program_images.sh"

DIALOG="$APP_CAPTION - setup.exe"
FOLDER='C:\target folder'
HELP='To unzip all files in setup.exe press the \"Unzip\" button. Files will be unzipped to the folder specified in the \"Unzip To Folder\" field. This folder will be created if it does not exist.\n\nYou can also unzip this file with a standard zip utility like Kolbex or PKUNZIP.'
HELP="${HELP//\\\"/\"}"
ABOUT='This self-extracting Zip file was created\nby the Kolbex Self-Extractor,\na companion of the Kolbex archiver for Windows.'

MakeImage setup.exe --folder "$FOLDER"
RunImage dialog setup.exe
Drive texts "$DIALOG" >"$TEST_DIR/dialog.txt" || Fail "no main dialog"
sed 's/^/    /' "$TEST_DIR/dialog.txt"
SaveScreenshot main_dialog

echo "== texts, folder and controls"
# id, visibility and text of every control that the dialog must show or hide.
while IFS='|' read -r id state text; do
    WANTED="$id	$state	$text" awk -F'\t' '($2 "\t" $3 "\t" $5) == ENVIRON["WANTED"] { found = 1 }
        END { exit !found }' "$TEST_DIR/dialog.txt" || Fail "control $id is not $state with \"$text\""
done <<'ROWS'
101|visible|To unzip all files in setup.exe to the specified folder press the Unzip button.
105|visible|Unzip to &folder: 
106|visible|C:\target folder
115|visible|&Browse...
102|visible|&Overwrite files without prompting
111|hidden|
1|visible|&Unzip
113|visible|Run &Kolbex
2|visible|&Close
112|visible|&About
104|visible|&Help
201|hidden|
ROWS

echo "== Help and About"
Drive press "$DIALOG" 104 || Fail "could not press Help"
ExpectBox "$APP_CAPTION" "$HELP" OK
Drive press "$APP_CAPTION" 1 || Fail "could not close Help"
Drive press "$DIALOG" 112 || Fail "could not press About"
ExpectBox "$APP_CAPTION" "$ABOUT" OK
Drive press "$APP_CAPTION" 1 || Fail "could not close About"

echo "== Browse, then Cancel: the folder stays"
Drive press "$DIALOG" 115 || Fail "could not press Browse"
Drive texts "Browse for Folder" >"$TEST_DIR/browser.txt" || Fail "no folder browser"
HasVisibleText "$TEST_DIR/browser.txt" "Unzip to Folder:" || Fail "the browser lacks its title text"
SaveScreenshot folder_browser
Drive press "Browse for Folder" 2 || Fail "could not cancel the browser"
Drive texts "$DIALOG" >"$TEST_DIR/dialog.txt" || Fail "no main dialog after the browser"
HasVisibleText "$TEST_DIR/dialog.txt" "$FOLDER" || Fail "Cancel changed the folder"

echo "== Run archiver with none registered: the box, and the dialog stays"
MISSING="$(Drive press "$DIALOG" 113 && Drive texts "$APP_CAPTION")" || Fail "no missing-archiver box"
echo "$MISSING" | sed 's/^/    /'
echo "$MISSING" | grep -q "Kolbex not found on your system" || Fail "not the missing-archiver box"
Drive press "$APP_CAPTION" 1 || Fail "could not close the box"
WaitForWindowOrEnd dialog "$DIALOG" || Fail "the dialog ended after the box"

echo "== Run archiver with a registered archiver: started on the program's file, the dialog ends"
SetRegistry 'HKCR\kolbex\shell\open\command' /ve /d 'C:\test\record_command.exe "%1" /extra'
Drive press "$DIALOG" 113 || Fail "could not press Run Kolbex"
ExpectExit dialog
RECORD="$WINEPREFIX/drive_c/archiver_command.txt"
WaitUntil "command line from the archiver" test -s "$RECORD"
echo "archiver command line: $(cat "$RECORD")"
[ "$(cat "$RECORD")" = 'C:\test\record_command.exe "C:\test\setup.exe"' ] ||
    Fail "the archiver got the wrong command line"
echo "PASS"
