# Shared by the program's Wine tests (sourced after wine_env.sh and WineBeginSession): images made
# by mksfx from the stub64 build's kolbex64.exe, placed in C:\test of the session's prefix, and a
# few helpers to read what the program shows.
#
#   MakeImage <file-name> [mksfx options...]   C:\test\<file-name> from the sample archive
#   MakeImageFrom <stub> <file-name> [options]  the same from another stub
#   PatchRecord <file-name> <field> <value>    rewrites a field of the image's parameter record
#   RunImage <name> <file-name> [args...]      starts C:\test\<file-name>
#   ExpectBox <caption> <text> <buttons> [icon] reads the box, fails unless it is as told
#   ReadDialog <caption>                       the controls of a dialog, also one behind its box
#   ExpectControl <id> <text>                  fails unless ReadDialog saw that control and text
#   CloseDialog <caption> <name>               presses Close; the program must end with 0
#   SaveScreenshot <name>                      <name>.png beside the test log, on every run

PROGRAM_BUILD_ROOT="$(cd "$(dirname "$TEST_DIR")/.." && pwd)"
MKSFX="${KOLBEX_MKSFX:-$PROGRAM_BUILD_ROOT/tools/mksfx/mksfx}"
PRODUCT="${KOLBEX_PRODUCT:-$BIN_DIR/../../shell/kolbex64.exe}"
[ -x "$MKSFX" ] || Fail "no mksfx at $MKSFX"
[ -f "$PRODUCT" ] || Fail "no product at $PRODUCT"

IMAGE_DIR="$WINEPREFIX/drive_c/test"
mkdir -p "$IMAGE_DIR"
cp "$BIN_DIR/record_command.exe" "$IMAGE_DIR/" 2>/dev/null || true

# Wine draws the caption bar itself, so that the screenshots show the windows as a user sees them.
WineRun reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 ||
    echo "the caption bars could not be turned on"

# Two small entries, one in a folder: enough for an archive the engine accepts.
python3 - "$TEST_DIR/sample.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("readme.txt", "Sample for the Kolbex tests.\r\n" * 20)
    z.writestr("docs/notes.txt", "notes\r\n")
PY

MakeImage() {
    MakeImageFrom "$PRODUCT" "$@"
}

# The same from another stub, for example a test program built around the real start-up.
MakeImageFrom() {
    local stub="$1" file="$2"
    shift 2
    "$MKSFX" "$@" "$stub" "$TEST_DIR/sample.zip" "$IMAGE_DIR/$file" ||
        Fail "mksfx could not make $file"
}

# Fields by their offset in the 58-byte record that follows the marker "JQX\1sfx\2". The value
# replaces the field, or changes it: +N adds, |N sets bits, ~N clears bits.
PatchRecord() {
    local file="$1" field="$2" value="$3"
    python3 - "$IMAGE_DIR/$file" "$field" "$value" <<'PY' || Fail "could not patch $file"
import struct, sys
path, field, value = sys.argv[1:4]
fields = {"stubCrc": (8, "<I"), "flags": (28, "<I"), "completeMark": (42, "<H"),
          "reserved3": (46, "<I"), "entryPointRva": (54, "<I")}
data = bytearray(open(path, "rb").read())
at = data.find(b"JQX\x01sfx\x02")
assert at >= 0 and data.find(b"JQX\x01sfx\x02", at + 1) < 0, "exactly one record"
offset, form = fields[field]
old = struct.unpack_from(form, data, at + offset)[0]
ops = {"+": lambda n: old + n, "|": lambda n: old | n, "~": lambda n: old & ~n}
new = ops[value[0]](int(value[1:], 0)) if value[0] in ops else int(value, 0)
struct.pack_into(form, data, at + offset, new & (0xFFFFFFFF if form == "<I" else 0xFFFF))
open(path, "wb").write(data)
PY
}

RunImage() {
    local name="$1" file="$2"
    shift 2
    WineStart "$name" "C:\\test\\$file" "$@"
}

# Waits for the box that shows the text, then checks its buttons (as the driver lists them, joined
# by "|", in creation order) and its icon.
ExpectBox() {
    local caption="$1" text="$2" buttons="$3" icon="${4:-}"
    local listing="$TEST_DIR/box.txt"
    WaitForText "$caption" "$text" "$listing"
    sed 's/^/    /' "$listing"
    local shown
    shown="$(VisibleButtons "$listing" | paste -sd '|')"
    [ "$shown" = "$buttons" ] || Fail "the box has the buttons \"$shown\", not \"$buttons\""
    if [ "$icon" = icon ]; then
        ShowsIcon "$listing" || Fail "the box shows no icon"
    elif ShowsIcon "$listing"; then
        Fail "the box shows an icon"
    fi
}

# The program ends by itself with 0 on every path.
# ExpectExit NAME [RESULT]: waits for the program; its process result must be RESULT (0: no run,
# or the last run extracted everything; 1: it ended after a failure, an abort or a cancel).
ExpectExit() {
    local want="${2:-0}"
    WineWait "$1"
    [ "$WAIT_STATUS" -eq "$want" ] || Fail "$1 ended with $WAIT_STATUS, not $want"
}

# Reads the dialog's controls into dialog.txt; the dialog may wait behind a box of its own.
ReadDialog() {
    Drive peek "$1" >"$TEST_DIR/dialog.txt" || Fail "no dialog \"$1\""
    sed 's/^/    /' "$TEST_DIR/dialog.txt"
}

ExpectControl() {
    WANTED="$1	$2" awk -F'\t' '($2 "\t" $5) == ENVIRON["WANTED"] { found = 1 } END { exit !found }' \
        "$TEST_DIR/dialog.txt" || Fail "control $1 does not show \"$2\""
}

CloseDialog() {
    Drive press "$1" 2 || Fail "could not press Close on \"$1\""
    ExpectExit "$2"
}

SaveScreenshot() {
    Screenshot "$TEST_DIR/$1.png" || echo "no screenshot $1.png could be taken"
}

# Sets a value of the prefix's registry, for the programs started afterwards.
SetRegistry() {
    WineRun reg add "$@" /f >/dev/null 2>&1 || Fail "reg add $* failed"
}

DeleteRegistry() {
    WineRun reg delete "$@" /f >/dev/null 2>&1 || true
}

# The program's texts, as the message table holds them.
TEXT_HEADER_CORRUPT="Kolbex Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error"
TEXT_DAMAGED="Zip file is damaged, truncated, or has been changed since it was created.   If you downloaded this file, try downloading again."
