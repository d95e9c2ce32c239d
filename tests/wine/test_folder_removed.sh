#!/usr/bin/env bash
# A folder removed while the program waits: the first file of folder a exists, so the overwrite
# question comes up; meanwhile the user removes a, then answers No. The next entry in a finds its
# folder gone; the program makes it again and extracts the entry, and the run ends well (exit
# code 0) instead of with "Can't create output file".
# test_folder_removed.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
WineBeginSession "$1" wine_folder_removed
source "$(dirname "$0")/program_images.sh"
source "$(dirname "$0")/e2e_archives.sh"

ZIP="$TEST_DIR/folder.zip"
python3 - "$ZIP" <<'PY' || Fail "could not make the archive"
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("a/one.txt", "new one\r\n")
    z.writestr("a/two.txt", "two\r\n" * 50)
PY
MakeImageFrom "$ZIP" folder.exe
OUT="$(WineFolder out)"
mkdir -p "$OUT/a"
echo "old one" >"$OUT/a/one.txt"

RunImage folder folder.exe -auto 'C:\out'
ExpectBox "$APP_CAPTION" 'File C:\out\a\one.txt already exists.  Overwrite file?' "&Yes|&No|Cancel"
rm -rf "$OUT/a"
Drive answer "$APP_CAPTION" 7 || Fail "could not answer No"
if WaitForWindowOrEnd folder "$APP_CAPTION"; then
    Drive texts "$APP_CAPTION" | sed 's/^/    /' || true
    Fail "a box came up after No instead of the run's end"
fi
ExpectExit folder 0
[ -f "$OUT/a/two.txt" ] || Fail "a\\two.txt was not extracted into the folder made again"
[ "$(cat "$OUT/a/two.txt")" = "$(printf 'two\r\n%.0s' $(seq 50))" ] || Fail "a\\two.txt is not whole"
[ ! -e "$OUT/a/one.txt" ] || Fail "a\\one.txt came back after No"
echo "PASS"
