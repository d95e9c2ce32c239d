#!/usr/bin/env bash
# Output paths on the real file system: a table of entry names, hostile ones among them, is
# composed under a target folder on a drive of its own, its folders made and a file created for
# each accepted name. Afterwards nothing may exist on that drive outside the target folder, and
# nothing new anywhere on drive C:.
# test_output_paths.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
WineBeginSession "$1" wine_output_paths

DRIVE="$TEST_DIR/drive_t"
mkdir -p "$DRIVE/out"
ln -sfn "$DRIVE" "$WINEPREFIX/dosdevices/t:"
MARKER="$TEST_DIR/marker"
# A second before now: file times have whole seconds on some file systems, and every file the run
# makes must be newer than the marker.
touch -d "@$((EPOCHSECONDS - 1))" "$MARKER"

WineStart paths "$BIN_DIR/disks_paths_probe.exe" paths 'T:\out'
# No name may end its run with an error box; should one come, it is answered and counted.
BOXES=0
while WaitForWindowOrEnd paths "$APP_CAPTION"; do
    Drive answer "$APP_CAPTION" 1 || Fail "could not answer the error box"
    BOXES=$((BOXES + 1))
done
WineWait paths
[ "$WAIT_STATUS" -eq 0 ] || Fail "the probe exited with $WAIT_STATUS"
echo "boxes answered: $BOXES"

EXPECTED="0 refused
1 refused
2 refused
3 refused
4 refused
5 refused
6 refused
7 refused
8 refused
9 refused
10 refused
11 refused
12 accepted
13 accepted
14 accepted
15 accepted
16 accepted
17 not created
18 accepted
19 accepted
20 accepted"
diff <(echo "$EXPECTED") "$TEST_DIR/paths.out" || Fail "the names came out otherwise"
[ "$BOXES" -eq 0 ] || Fail "expected no error box, answered $BOXES"

echo "the drive after the run:"
(cd "$DRIVE" && find . | sort | sed 's/^/    /')
OUTSIDE="$(cd "$DRIVE" && find . -mindepth 1 ! -path './out' ! -path './out/*')"
[ -z "$OUTSIDE" ] || Fail "written outside the target folder: $OUTSIDE"
for wanted in out/abs.txt out/tr out/ok/inside.txt out/ok/sub out/srv/share/unc.txt out/dbl.txt; do
    [ -e "$DRIVE/$wanted" ] || Fail "missing $wanted"
done
NEW_ON_C="$(find "$WINEPREFIX/drive_c" -newer "$MARKER" ! -type d | grep -v '/users/' || true)"
[ -z "$NEW_ON_C" ] || Fail "new files on drive C: $NEW_ON_C"
echo "PASS"
