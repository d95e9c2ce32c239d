#!/usr/bin/env bash
# End-to-end extraction speed under wine64: the archives of make_bench_data.py (mixed data, text,
# incompressible data deflated and stored, many small files), extracted by the run_engine image
# (the engine alone, no dialog), by the product itself in automatic mode and by native Info-ZIP
# unzip, in turns (unzip, run_engine, product, unzip, ...), so that whatever else the machine does
# weighs on all three alike. Medians, their ratios to unzip and the peak memory are reported, never
# asserted. The Wine times include starting the process under Wine, which is also measured alone
# (an image of a one-byte archive). The programs are the PE32+ build, the one that runs here.
#
# CTest runs it small (label bench). The full size, by hand, after a build:
#   bash bench/engine_extract_bench.sh <build>/wine <build>/stub64/tests/wine 64 5000 9
# engine_extract_bench.sh <work-dir> <folder of the stub64 test programs> [MB] [small files] [runs]
# Relative paths are taken from the current folder; the Wine prefix is made when it is missing.
if [ $# -lt 2 ]; then
    echo "usage: engine_extract_bench.sh <work-dir> <bin-dir> [MB] [files] [runs]" >&2
    exit 2
fi
HERE="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$1"
WORK_DIR="$(cd "$1" && pwd)"
BIN_DIR="$(cd "$2" && pwd)"
MEGABYTES="${3:-64}"
SMALL_FILES="${4:-5000}"
RUNS="${5:-9}"
source "$HERE/../tests/wine/wine_env.sh"
MKSFX="$(dirname "$WORK_DIR")/tools/mksfx/mksfx"
PRODUCT="$(readlink -f "$BIN_DIR/../../shell/kolbex64.exe")"
STEP_SECONDS=600
if [ ! -f "$WORK_DIR/prefix-template/.kolbex-ready" ]; then
    MakeTemplatePrefix "$WORK_DIR/prefix-template" || { echo "no Wine prefix" >&2; exit 1; }
fi
WineBeginSession "$WORK_DIR" bench_engine_extract

python3 "$HERE/make_bench_data.py" "$TEST_DIR" "$MEGABYTES" "$SMALL_FILES" ||
    Fail "could not make the archives"
mapfile -t sets < <(python3 -c 'import json, sys
print("\n".join(s["name"] for s in json.load(open(sys.argv[1]))))' "$TEST_DIR/sets.json")
for set in "${sets[@]}"; do
    "$MKSFX" "$BIN_DIR/run_engine.exe" "$TEST_DIR/$set.zip" "$TEST_DIR/$set-engine.exe" ||
        Fail "mksfx"
    "$MKSFX" --auto "$PRODUCT" "$TEST_DIR/$set.zip" "$TEST_DIR/$set-product.exe" ||
        Fail "mksfx (product)"
done
mkdir -p "$TEST_DIR/empty"
(cd "$TEST_DIR/empty" && printf 'x' >x && zip -q "$TEST_DIR/empty.zip" x) || Fail "zip failed"
"$MKSFX" "$BIN_DIR/run_engine.exe" "$TEST_DIR/empty.zip" "$TEST_DIR/empty.exe" || Fail "mksfx"

# The session's wineserver ends 5 seconds after its last client, and a Wine process that has to
# start a new one (and Wine's own services with it) takes seconds longer: that would be timed as
# the program's. Here it lives for the whole benchmark, warmed up by one untimed run.
"$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
"$WINESERVER" -w </dev/null >/dev/null 2>&1 || true
"$WINESERVER" -p </dev/null >>"$TEST_DIR/wineserver.log" 2>&1 || Fail "wineserver did not start"
timeout -k 5 60 "${WINE_LAUNCH[@]}" "$WINE" "$TEST_DIR/empty.exe" 'C:\out\warm-up' \
    >/dev/null 2>&1 ||
    Fail "the warm-up run failed"

OUT="$WINEPREFIX/drive_c/out"
python3 - "$TEST_DIR" "$OUT" "$WINE" "$STEP_SECONDS" "$RUNS" "${WINE_LAUNCH[*]}" \
    >"$TEST_DIR/plan.json" <<'PY' || Fail "could not write the plan"
import json, sys
test_dir, out, wine, seconds, runs, launch = sys.argv[1:]
limit = ["timeout", "-k", "5", seconds] + launch.split()
groups = [{"title": "process start under wine64 (a one-byte archive)", "reference": None,
           "cases": [{"name": "run_engine, empty archive",
                      "argv": limit + [wine, test_dir + "/empty.exe", "C:\\out\\empty"],
                      "clean": [out + "/empty"]}]}]
for data in json.load(open(test_dir + "/sets.json")):
    name = data["name"]
    groups.append({"title": data["title"], "reference": "unzip -o -q", "cases": [
        {"name": "unzip -o -q",
         "argv": ["unzip", "-o", "-q", "%s/%s.zip" % (test_dir, name), "-d",
                  "%s/unzipped-%s" % (test_dir, name)],
         "clean": ["%s/unzipped-%s" % (test_dir, name)]},
        {"name": "run_engine under wine64",
         "argv": limit + [wine, "%s/%s-engine.exe" % (test_dir, name), "C:\\out\\%s-e" % name],
         "clean": ["%s/%s-e" % (out, name)]},
        {"name": "the product, automatic mode",
         "argv": limit + [wine, "%s/%s-product.exe" % (test_dir, name), "-auto",
                          "C:\\out\\%s-p" % name],
         "clean": ["%s/%s-p" % (out, name)]},
    ]})
json.dump({"runs": int(runs), "groups": groups}, sys.stdout)
PY
python3 "$HERE/interleave.py" "$TEST_DIR/plan.json" || Fail "a run failed"

for set in "${sets[@]}"; do
    diff -r "$TEST_DIR/unzipped-$set" "$OUT/$set-e" >/dev/null ||
        Fail "run_engine's $set output differs from unzip's"
    diff -r "$TEST_DIR/unzipped-$set" "$OUT/$set-p" >/dev/null ||
        Fail "the product's $set output differs from unzip's"
done
echo "all outputs equal unzip's"
PE32="$(dirname "$PRODUCT")/../../stub32/shell/kolbex32.exe"
echo "product image: $(stat -c %s "$PRODUCT") bytes (PE32+)," \
    "$(stat -c %s "$PE32" 2>/dev/null || echo '?') bytes (PE32)"
