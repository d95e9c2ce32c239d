#!/usr/bin/env bash
# The disks of a spanned set on the real platform: floppy drives of the test prefix, each a
# folder with its volume label in the folder's .windows-label, whose disk the test swaps while the
# program waits at its prompts.
#
# Wine 8 reads a drive's label once and keeps it for a while, also across processes, so every
# case runs on a drive letter of its own, laid out before the session first reads a label. A
# Retry that meets a newly inserted label is covered by the host tests, whose platform reads the
# label afresh as Windows does after a media change.
# test_disk_swap.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
WineBeginSession "$1" wine_disk_swap

BAD_LABEL_2='The disk in the drive appears to be\nmissing or has an incorrect label.\nInsert disk number 2.'
BAD_LABEL_3='The disk in the drive appears to be\nmissing or has an incorrect label.\nInsert disk number 3.'
INSERT_2='Please insert disk 2 in drive M:.'

for n in 1 2; do
    mkdir -p "$TEST_DIR/disk$n"
    printf 'exe of disk %s' "$n" >"$TEST_DIR/disk$n/SETUP.EXE"
    printf 'zip of disk %s' "$n" >"$TEST_DIR/disk$n/SETUP.ZIP"
    printf 'PKBACK# 00%s' "$n" >"$TEST_DIR/disk$n/.windows-label"
done
mkdir -p "$TEST_DIR/other" "$TEST_DIR/blank"
printf 'DATA' >"$TEST_DIR/other/.windows-label"

Insert() {
    ln -sfn "$TEST_DIR/$2" "$WINEPREFIX/dosdevices/$1:"
}
Insert a disk2
Insert b other
Insert m disk1
Insert n blank
printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Drives]\n"a:"="floppy"\n"b:"="floppy"\n"m:"="floppy"\n"n:"="floppy"\n' \
    >"$TEST_DIR/drives.reg"
WineRun reg import "Z:${TEST_DIR//\//\\}\\drives.reg" >/dev/null 2>&1 ||
    Fail "could not make the test drives floppy drives"
# Wine's services take the drives' types when they start: they start again, with the drives laid
# out and their types in the registry.
WineRestartSession

WaitForBox() {
    WaitForText "$APP_CAPTION" "$1" "$TEST_DIR/box.txt"
}

Buttons() {
    VisibleButtons "$TEST_DIR/box.txt" | sort | tr '\n' ' '
}

# The wanted disk in the drive: its file opens without a prompt.
WineStart direct "$BIN_DIR/disks_paths_probe.exe" disk 'A:\SETUP.EXE' 2 1
WineWait direct
[ "$WAIT_STATUS" -eq 0 ] || Fail "expected exit code 0, got $WAIT_STATUS"
[ "$(cat "$TEST_DIR/direct.out")" = "opened 2: exe of disk 2" ] || Fail "disk 2's file was not opened"

# A disk of no set: the label prompt. The user puts disk 2 in and answers Retry; should the
# platform still report the old label, the prompt comes again and Ignore takes the disk as it is.
# Either way the file of the disk now in the drive is opened.
WineStart swap "$BIN_DIR/disks_paths_probe.exe" disk 'B:\SETUP.EXE' 2 0
WaitForBox "$BAD_LABEL_2"
[ "$(Buttons)" = "&Abort &Ignore &Retry " ] || Fail "the label prompt has the buttons: $(Buttons)"
ShowsIcon "$TEST_DIR/box.txt" || Fail "the label prompt shows no icon"
Insert b disk2
Drive answer "$APP_CAPTION" 4 || Fail "could not press Retry"
if WaitForWindowOrEnd swap "$APP_CAPTION"; then
    WaitForBox "$BAD_LABEL_2"
    Drive press "$APP_CAPTION" 5 || Fail "could not press Ignore"
fi
WineWait swap
[ "$WAIT_STATUS" -eq 0 ] || Fail "expected exit code 0, got $WAIT_STATUS"
[ "$(cat "$TEST_DIR/swap.out")" = "opened 2: zip of disk 2" ] || Fail "disk 2's file was not opened"

# Another disk of the set: the insert prompt names the drive; Cancel unwinds with JUMP_ABORT.
WineStart cancel "$BIN_DIR/disks_paths_probe.exe" disk 'M:\SETUP.EXE' 2 1
WaitForBox "$INSERT_2"
[ "$(Buttons)" = "Cancel OK " ] || Fail "the insert prompt has the buttons: $(Buttons)"
! ShowsIcon "$TEST_DIR/box.txt" || Fail "the insert prompt shows an icon"
Drive press "$APP_CAPTION" 2 || Fail "could not press Cancel"
WineWait cancel
[ "$WAIT_STATUS" -eq 2 ] || Fail "expected exit code 2 (JUMP_ABORT) after Cancel, got $WAIT_STATUS"
[ "$(cat "$TEST_DIR/cancel.out")" = "resumed 2" ] || Fail "expected \"resumed 2\" after Cancel"

# A disk without a label, then Abort: JUMP_ABORT as well.
WineStart abort "$BIN_DIR/disks_paths_probe.exe" disk 'N:\SETUP.EXE' 3 0
WaitForBox "$BAD_LABEL_3"
Drive press "$APP_CAPTION" 3 || Fail "could not press Abort"
WineWait abort
[ "$WAIT_STATUS" -eq 2 ] || Fail "expected exit code 2 (JUMP_ABORT) after Abort, got $WAIT_STATUS"
[ "$(cat "$TEST_DIR/abort.out")" = "resumed 2" ] || Fail "expected \"resumed 2\" after Abort"
echo "PASS"
