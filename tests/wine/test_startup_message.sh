#!/usr/bin/env bash
# The pre-extraction message in its three kinds: OK goes on to the main dialog, No and Cancel end
# the program with exit code 0 before any dialog; the custom title is the box's caption. Also the
# double quotes of a quoted program name: the switch after them is still found.
# test_startup_message.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
WineBeginSession "$1" wine_startup_message
source "$(dirname "$0")/program_images.sh"

MESSAGE="Read this before unzipping."

echo "== a plain message: one OK button, the program's caption, then the main dialog"
MakeImage plain.exe --message "$MESSAGE"
RunImage plain plain.exe
ExpectBox "$APP_CAPTION" "$MESSAGE" OK
Drive press "$APP_CAPTION" 1 || Fail "could not press OK"
Drive wait "$APP_CAPTION - plain.exe" || Fail "no main dialog after OK"
Drive press "$APP_CAPTION - plain.exe" 2 || Fail "could not press Close"
ExpectExit plain

echo "== Yes/No with a custom title: No ends the program before the dialog"
MakeImage yesno.exe --message "$MESSAGE" --ask yesno --title "Custom Title"
RunImage no yesno.exe
ExpectBox "Custom Title" "$MESSAGE" "&Yes|&No"
Drive press "Custom Title" 7 || Fail "could not press No"
ExpectExit no

echo "== Yes goes on"
RunImage yes yesno.exe
ExpectBox "Custom Title" "$MESSAGE" "&Yes|&No"
Drive press "Custom Title" 6 || Fail "could not press Yes"
Drive wait "$APP_CAPTION - yesno.exe" || Fail "no main dialog after Yes"
Drive press "$APP_CAPTION - yesno.exe" 2 || Fail "could not press Close"
ExpectExit yes

echo "== OK/Cancel: Cancel ends the program"
MakeImage okcancel.exe --message "$MESSAGE" --ask okcancel
RunImage cancel okcancel.exe
ExpectBox "$APP_CAPTION" "$MESSAGE" "OK|Cancel"
Drive press "$APP_CAPTION" 2 || Fail "could not press Cancel"
ExpectExit cancel

echo "== OK/Cancel without the ask bit is a plain box; a custom title that is empty gives way"
MakeImage plainflags.exe --message "$MESSAGE" --ask okcancel --title "Custom Title"
PatchRecord plainflags.exe stubCrc 0
PatchRecord plainflags.exe flags "~0x80000"
RunImage plainflags plainflags.exe
ExpectBox "Custom Title" "$MESSAGE" OK
Drive press "Custom Title" 1 || Fail "could not press OK"
Drive press "$APP_CAPTION - plainflags.exe" 2 || Fail "no main dialog after OK"
ExpectExit plainflags
MakeImage notitle.exe --message "$MESSAGE" --title ""
RunImage notitle notitle.exe
ExpectBox "$APP_CAPTION" "$MESSAGE" OK
Drive press "$APP_CAPTION" 1 || Fail "could not press OK"
Drive press "$APP_CAPTION - notitle.exe" 2 || Fail "no main dialog after OK"
ExpectExit notitle

echo "== -info after a quoted program name is found; the message is never shown"
MakeImage "with blank.exe" --message "$MESSAGE" --creation "Quoted name"
RunImage quoted "with blank.exe" -info
ExpectBox "$APP_CAPTION" "Quoted name" OK
Drive press "$APP_CAPTION" 1 || Fail "could not close the box"
ExpectExit quoted
echo "PASS"
