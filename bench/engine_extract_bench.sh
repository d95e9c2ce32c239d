#!/usr/bin/env bash
# End-to-end extraction speed: a mixed archive (text, binaries, already compressed data), made
# deterministically at run time, extracted under wine64 by the run_engine image (the engine alone)
# and by the product itself in automatic mode, and by native Info-ZIP unzip, each several times;
# the medians and their ratios, and the product's peak memory, are reported, never asserted.
# The Wine time includes starting the process under Wine, which is also measured alone (an image
# of an empty archive) and shown.
#
# CTest runs it small (label bench). The full size, by hand, after a build:
#   bash bench/engine_extract_bench.sh <build>/wine <build>/stub64/tests/wine 64 5
# engine_extract_bench.sh <work-dir> <folder of the stub64 test programs> [megabytes] [runs]
source "$(dirname "$0")/../tests/wine/wine_env.sh"
BIN_DIR="$2"
MEGABYTES="${3:-4}"
RUNS="${4:-3}"
MKSFX="$(dirname "$1")/tools/mksfx/mksfx"
WINE_STEP_SECONDS=600
WineBeginSession "$1" bench_engine_extract

SRC="$TEST_DIR/src"
python3 - "$SRC" "$MEGABYTES" <<'PY' || Fail "could not make the data"
import os, random, sys, zlib
root, total = sys.argv[1], int(sys.argv[2]) << 20
rng = random.Random(1234)
words = [("".join(rng.choice("etaoinshrdlucmfw") for _ in range(rng.randint(2, 9))))
         for _ in range(3000)]
made, n = 0, 0
while made < total:
    kind = n % 3
    size = rng.randint(64 << 10, 3 << 20)
    if kind == 0:  # text
        out, length = [], 0
        while length < size:
            line = " ".join(rng.choice(words) for _ in range(12)) + "\n"
            out.append(line)
            length += len(line)
        data = "".join(out).encode()
        name = "text/doc%03d.txt" % n
    elif kind == 1:  # binary: structured records with some noise, as programs and data files
        rec = bytearray()
        while len(rec) < size:
            rec += (len(rec) // 16).to_bytes(4, "little") + bytes([rng.randrange(8)] * 8) + \
                   rng.randbytes(4)
        data = bytes(rec[:size])
        name = "bin/data%03d.bin" % n
    else:  # already compressed
        data = zlib.compress(rng.randbytes(size), 9)
        name = "packed/blob%03d.gz" % n
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    os.utime(path, (1600000000, 1600000000))
    made += len(data)
    n += 1
print("%d files, %.1f MB" % (n, made / 1048576))
PY
(cd "$SRC" && zip -q -r -X "$TEST_DIR/bench.zip" .) || Fail "zip failed"
"$MKSFX" "$BIN_DIR/run_engine.exe" "$TEST_DIR/bench.zip" "$TEST_DIR/bench.exe" || Fail "mksfx"
PRODUCT="$BIN_DIR/../../shell/kolbex64.exe"
"$MKSFX" --auto "$PRODUCT" "$TEST_DIR/bench.zip" "$TEST_DIR/product.exe" || Fail "mksfx (product)"
mkdir -p "$TEST_DIR/empty"
(cd "$TEST_DIR/empty" && printf 'x' >x && zip -q "$TEST_DIR/empty.zip" x) || Fail "zip failed"
"$MKSFX" "$BIN_DIR/run_engine.exe" "$TEST_DIR/empty.zip" "$TEST_DIR/empty.exe" || Fail "mksfx"
echo "archive: $(stat -c %s "$TEST_DIR/bench.zip") bytes"

Seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || Fail "failed: $*"
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

# Seconds, then the peak resident set of the process in kilobytes (Wine's own share included).
SecondsAndPeak() {
    python3 - "$@" <<'PY' || Fail "failed: $*"
import resource, subprocess, sys, time
start = time.monotonic()
status = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
seconds = time.monotonic() - start
print("%.3f %d" % (seconds, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))
sys.exit(status)
PY
}

Median() {
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

OUT="$WINEPREFIX/drive_c/out"
wine_times=() unzip_times=() start_times=() product_times=() product_peaks=()
for run in $(seq "$RUNS"); do
    rm -rf "$OUT" "$TEST_DIR/unzipped"
    sync
    start_times+=("$(Seconds timeout 60 "$WINE" "$TEST_DIR/empty.exe" 'C:\out\empty')")
    wine_times+=("$(Seconds timeout "$WINE_STEP_SECONDS" "$WINE" "$TEST_DIR/bench.exe" 'C:\out\b')")
    read -r seconds peak < <(SecondsAndPeak timeout "$WINE_STEP_SECONDS" "$WINE" \
        "$TEST_DIR/product.exe" -auto 'C:\out\p')
    product_times+=("$seconds")
    product_peaks+=("$peak")
    unzip_times+=("$(Seconds unzip -q -o "$TEST_DIR/bench.zip" -d "$TEST_DIR/unzipped")")
done
diff -r "$TEST_DIR/unzipped" "$OUT/b" >/dev/null || Fail "the program's output differs from unzip's"
diff -r "$TEST_DIR/unzipped" "$OUT/p" >/dev/null || Fail "the product's output differs from unzip's"
product_median="$(Median "${product_times[@]}")"
wine_median="$(Median "${wine_times[@]}")"
unzip_median="$(Median "${unzip_times[@]}")"
start_median="$(Median "${start_times[@]}")"
printf '%-34s %10s\n' "median of $RUNS runs, seconds" ""
printf '%-34s %10.3f\n' "run_engine under wine64" "$wine_median"
printf '%-34s %10.3f\n' "  of which process start (empty)" "$start_median"
printf '%-34s %10.3f\n' "the product, automatic mode" "$product_median"
printf '%-34s %10.3f\n' "Info-ZIP unzip, native" "$unzip_median"
printf '%-34s %10.2f\n' "ratio wine / unzip" "$(echo "$wine_median / $unzip_median" | bc -l)"
printf '%-34s %10.2f\n' "ratio without the start" \
    "$(echo "($wine_median - $start_median) / $unzip_median" | bc -l)"
printf '%-34s %10.2f\n' "ratio product / unzip" "$(echo "$product_median / $unzip_median" | bc -l)"
printf '%-34s %10s\n' "product peak memory, KB (with Wine)" "$(Median "${product_peaks[@]}")"
echo "product image: $(stat -c %s "$PRODUCT") bytes (PE32+), $(stat -c %s "$BIN_DIR/../../../stub32/shell/kolbex32.exe" 2>/dev/null || echo '?') bytes (PE32)"
