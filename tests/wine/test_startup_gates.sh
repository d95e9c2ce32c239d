#!/usr/bin/env bash
# The start-up gates on the real platform, each in its order with its box, and each ending the
# program, with process result 1 after a failure box and 0 after "-info": a damaged image, a changed entry point, "-info" and the completeness
# word (the Windows version: test_startup_version.sh). Where the order matters the run also carries "-info", which an
# earlier gate must win over and a later one must not.
# test_startup_gates.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
WineBeginSession "$1" wine_startup_gates
source "$(dirname "$0")/program_images.sh"

CREATION="Made for the start-up tests"
INCOMPLETE="This is an incomplete self-extractor;\\nplease re-create the file and try again."

echo "== a byte of the stub changed: the CRC check fails inside the engine's start, before -info"
MakeImage damaged.exe --creation "$CREATION"
PatchRecord damaged.exe reserved3 0x5A5A5A5A
RunImage damaged damaged.exe -info
ExpectBox "$APP_CAPTION" "$TEXT_HEADER_CORRUPT" OK icon
Drive press "$APP_CAPTION" 1 || Fail "could not close the box"
ExpectExit damaged 1

echo "== the entry point differs from the record's: the damaged box, and -info is never looked at"
MakeImage entry.exe --creation "$CREATION"
PatchRecord entry.exe stubCrc 0
PatchRecord entry.exe entryPointRva +16
RunImage entry entry.exe -info
ExpectBox "$APP_CAPTION" "$TEXT_DAMAGED" OK icon
Drive press "$APP_CAPTION" 1 || Fail "could not close the box"
ExpectExit entry 1

echo "== -info inside a longer word shows the creation text, before the completeness gate"
MakeImage info.exe --creation "$CREATION"
PatchRecord info.exe stubCrc 0
PatchRecord info.exe completeMark 0
RunImage info info.exe "/x-infox"
ExpectBox "$APP_CAPTION" "$CREATION" OK
Drive press "$APP_CAPTION" 1 || Fail "could not close the box"
ExpectExit info

echo "== the completeness word 0; -INFO in capitals is no switch"
RunImage incomplete info.exe -INFO
ExpectBox "$APP_CAPTION" "$INCOMPLETE" OK icon
Drive press "$APP_CAPTION" 1 || Fail "could not close the box"
ExpectExit incomplete 1

echo "PASS"
