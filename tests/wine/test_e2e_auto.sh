#!/usr/bin/env bash
# Automatic mode end to end: images of archives made at test time by Info-ZIP zip (stored and
# deflated, folders, empty files), by Python's zipfile writing to a stream (data descriptors), by
# bsdtar and, when a JDK is installed, by jar. Each is unzipped once with "-auto FOLDER" on the
# command line or once as an image made with --auto; the program closes by itself with exit code
# 0 and the folder holds, byte for byte and with the files' times, what Info-ZIP unzip extracts.
# test_e2e_auto.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
WineBeginSession "$1" wine_e2e_auto
source "$(dirname "$0")/program_images.sh"
source "$(dirname "$0")/e2e_archives.sh"

SRC="$TEST_DIR/src"
MakeSourceTree "$SRC"
ZIPS="$TEST_DIR/zips"
mkdir -p "$ZIPS"

(cd "$SRC" && zip -q -r -X "$ZIPS/infozip-deflated.zip" .) || Fail "zip failed"
(cd "$SRC" && zip -q -r -X -0 "$ZIPS/infozip-stored.zip" .) || Fail "zip -0 failed"
# A stream that cannot seek makes zipfile write every entry with a data descriptor.
python3 - "$SRC" "$ZIPS/python-streamed.zip" <<'PY' || Fail "python zipfile failed"
import os, sys, zipfile
source, target = sys.argv[1], sys.argv[2]
class Stream:
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
with open(target, "wb") as f, zipfile.ZipFile(Stream(f), "w", zipfile.ZIP_DEFLATED) as z:
    for folder, dirs, files in sorted(os.walk(source)):
        dirs.sort()
        rel = os.path.relpath(folder, source)
        if rel != "." and not files and not dirs:
            z.write(folder, rel + "/")
        for name in sorted(files):
            path = os.path.join(folder, name)
            z.write(path, os.path.normpath(os.path.join(rel, name)))
PY
(cd "$SRC" && bsdtar --format zip -cf "$ZIPS/bsdtar.zip" .) || Fail "bsdtar failed"
if command -v jar >/dev/null 2>&1; then
    (cd "$SRC" && jar cfM "$ZIPS/jar.zip" .) || Fail "jar failed"
else
    echo "no jar here: the jar archive is left out"
fi
for zip in "$ZIPS"/*.zip; do
    unzip -Z -v "$zip" | grep "extended local header: *yes" >/dev/null &&
        echo "$(basename "$zip"): has data descriptors"
done

# The runs go side by side, each into its own folder: one wait for all of them.
n=0
names=()
for zip in "$ZIPS"/*.zip; do
    name="$(basename "$zip" .zip)"
    names+=("$name")
    n=$((n + 1))
    if [ $((n % 2)) -eq 1 ]; then
        echo "== $name: -auto with a folder on the command line"
        MakeImageFrom "$zip" "$name.exe"
        RunImage "$name" "$name.exe" -auto "C:\\out\\$name"
    else
        echo "== $name: an image made with --auto and its folder"
        MakeImageFrom "$zip" "$name.exe" --auto --folder "C:\\out\\$name"
        RunImage "$name" "$name.exe"
    fi
done
# A picture of the first run at work, if its dialog is still up once it has been found.
if WaitForWindowOrEnd "${names[0]}" "$APP_CAPTION - ${names[0]}.exe"; then
    SaveScreenshot auto-running
fi
for name in "${names[@]}"; do
    ExpectExit "$name"
    ExpectSameAsUnzip "$ZIPS/$name.zip" "$(WineFolder "out/$name")"
done
echo "PASS"
