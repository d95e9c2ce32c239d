#!/usr/bin/env bash
# How fast mksfx makes an image of a large archive, and a set spanned over 1.44 MB floppy disks of
# it, against cp of the same archive, in one run: runs interleaved (image, set, cp, image, ...),
# each writing files that do not exist yet after the page cache has been written back; the
# medians, their ratios and mksfx's peak memory in each mode are reported, never asserted. The
# archive (stored entries of random bytes, made at run time) is read from the page cache in all.
#
# CTest runs it small (label bench). The full size, by hand, after a build:
#   bash bench/mksfx_bench.sh build 256 9
# mksfx_bench.sh <build-dir> [megabytes] [runs]
set -euo pipefail
BUILD="$(cd "$1" && pwd)"
MEGABYTES="${2:-256}"
RUNS="${3:-5}"
MKSFX="$BUILD/tools/mksfx/mksfx"
STUB="$BUILD/stub32/shell/kolbex32.exe"
[ -e "$STUB" ] || STUB="$BUILD/stub64/shell/kolbex64.exe"
[ -x "$MKSFX" ] && [ -e "$STUB" ] || { echo "build mksfx and the program first" >&2; exit 1; }
WORK="$(mktemp -d "$BUILD/mksfx-bench.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

python3 - "$WORK/src" "$MEGABYTES" <<'PY'
import os, random, sys
root, total = sys.argv[1], int(sys.argv[2]) << 20
rng = random.Random(1234)
os.makedirs(root)
made, n = 0, 0
while made < total:
    size = min(rng.randint(1 << 20, 16 << 20), total - made)
    with open(os.path.join(root, "part%03d.bin" % n), "wb") as f:
        f.write(rng.randbytes(size))
    made, n = made + size, n + 1
PY
(cd "$WORK/src" && zip -q -0 -r -X "$WORK/big.zip" .)
rm -rf "$WORK/src"
echo "archive: $(stat -c %s "$WORK/big.zip") bytes, $(zipinfo -1 "$WORK/big.zip" | wc -l) stored entries"
echo "stub: $STUB"
cat "$WORK/big.zip" >/dev/null

# Seconds and the peak resident set in kilobytes of one command, on a file it makes anew. The
# peak is GNU time's, whose child is the command alone.
Timed() {
    local target="$1"
    shift
    rm -rf "$target"
    sync
    python3 - "$WORK/peak" /usr/bin/time -f %M -o "$WORK/peak" "$@" <<'PY'
import subprocess, sys, time
start = time.monotonic()
status = subprocess.run(sys.argv[2:]).returncode
seconds = time.monotonic() - start
print("%.3f %s" % (seconds, open(sys.argv[1]).read().split()[-1]))
sys.exit(status)
PY
}

Median() {
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# What a formatted 1.44 MB floppy disk holds.
DISK=1457664
mksfx_times=() span_times=() cp_times=() peaks=() span_peaks=()
for _ in $(seq "$RUNS"); do
    read -r seconds peak < <(Timed "$WORK/out.exe" "$MKSFX" "$STUB" "$WORK/big.zip" "$WORK/out.exe")
    mksfx_times+=("$seconds")
    peaks+=("$peak")
    rm -f "$WORK/span.exe"
    read -r seconds peak < <(Timed "$WORK/set" "$MKSFX" --span "$DISK" "$WORK/set" "$STUB" \
        "$WORK/big.zip" "$WORK/span.exe")
    span_times+=("$seconds")
    span_peaks+=("$peak")
    read -r seconds _ < <(Timed "$WORK/copy.zip" cp "$WORK/big.zip" "$WORK/copy.zip")
    cp_times+=("$seconds")
done
unzip -tq "$WORK/out.exe" >/dev/null || { echo "the image does not test as a ZIP file" >&2; exit 1; }
mksfx_median="$(Median "${mksfx_times[@]}")"
span_median="$(Median "${span_times[@]}")"
cp_median="$(Median "${cp_times[@]}")"
printf '%-40s %10s\n' "median of $RUNS runs, seconds" ""
printf '%-40s %10.3f\n' "mksfx, image of the archive" "$mksfx_median"
printf '%-40s %10.3f\n' "mksfx --span, $(ls "$WORK/set" | wc -l) disks of $DISK bytes" "$span_median"
printf '%-40s %10.3f\n' "cp of the archive" "$cp_median"
printf '%-40s %10.2f\n' "ratio mksfx / cp" "$(echo "$mksfx_median / $cp_median" | bc -l)"
printf '%-40s %10.2f\n' "ratio mksfx --span / mksfx" "$(echo "$span_median / $mksfx_median" | bc -l)"
printf '%-40s %10s\n' "mksfx peak memory, KB" "$(Median "${peaks[@]}")"
printf '%-40s %10s\n' "mksfx --span peak memory, KB" "$(Median "${span_peaks[@]}")"
