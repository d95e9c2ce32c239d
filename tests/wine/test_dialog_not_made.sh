#!/usr/bin/env bash
# A main dialog that the system cannot make ends the program with exit code 1, never 0: an -auto
# script must not read an extraction that never ran as a success. The probe is the real start-up
# and dialog with the meter's window class never registered, as when RegisterClassA fails; the
# dialog's template names that class, so the system refuses the whole dialog.
# test_dialog_not_made.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
WineBeginSession "$1" wine_dialog_not_made
source "$(dirname "$0")/program_images.sh"

MakeImageFrom "$BIN_DIR/dialog_probe.exe" probe.exe
RunImage probe probe.exe -auto 'C:\out'
ExpectExit probe 1
[ ! -e "$WINEPREFIX/drive_c/out" ] || Fail "something was unzipped without a dialog"
echo "PASS"
