#!/usr/bin/env bash
# The Windows version at start-up: Win32s on Windows 3.1 is refused with its box and process result 1;
# Windows 95 runs with the folder browser; Windows NT 3.51 runs without it.
# test_startup_version.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
WineBeginSession "$1" wine_startup_version
source "$(dirname "$0")/program_images.sh"

OLD_WINDOWS="This 32-bit self-extracting Zip file requires Windows 95, 98 or NT"

echo "== Win32s on Windows 3.1 is refused"
MakeImage version.exe
SetRegistry 'HKCU\Software\Wine' /v Version /d win31
RunImage version version.exe
ExpectBox "$APP_CAPTION" "$OLD_WINDOWS" OK
Drive press "$APP_CAPTION" 1 || Fail "could not close the box"
ExpectExit version 1

echo "== Windows 95: the main dialog with its Browse button"
SetRegistry 'HKCU\Software\Wine' /v Version /d win95
RunImage win95 version.exe
ReadDialog "$APP_CAPTION - version.exe"
ExpectControl 115 "&Browse..."
CloseDialog "$APP_CAPTION - version.exe" win95

echo "== Windows NT 3.51: no folder browser"
SetRegistry 'HKCU\Software\Wine' /v Version /d nt351
RunImage old version.exe
ReadDialog "$APP_CAPTION - version.exe"
if awk -F'\t' '$2 == "115" { found = 1 } END { exit !found }' "$TEST_DIR/dialog.txt"; then
    Fail "the Browse button exists on NT 3.51"
fi
CloseDialog "$APP_CAPTION - version.exe" old
DeleteRegistry 'HKCU\Software\Wine' /v Version

echo "PASS"
