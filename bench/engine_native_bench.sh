#!/usr/bin/env bash
# The whole engine natively against Info-ZIP unzip: images made by mksfx from the archives of
# make_bench_data.py (mixed data, text, incompressible data deflated and stored, many small files),
# each extracted into a real folder by the engine as the product's code is built (-Os, the 32-bit
# decoding loop), by the engine at -O2 and by `unzip -o -q`, in turns, with medians and their
# ratios to unzip. Reported, never asserted.
#
# CTest runs it small (label bench). The full size, by hand, after a build:
#   bash bench/engine_native_bench.sh <build> 64 5000 9
# engine_native_bench.sh <build-dir> [megabytes] [small files] [runs]
set -euo pipefail
if [ $# -lt 1 ]; then
    echo "usage: engine_native_bench.sh <build-dir> [MB] [files] [runs]" >&2
    exit 2
fi
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="$(cd "$1" && pwd)"
MEGABYTES="${2:-64}"
SMALL_FILES="${3:-5000}"
RUNS="${4:-9}"
MKSFX="$BUILD/tools/mksfx/mksfx"
PRODUCT_CODE="$BUILD/bench/engine_run_bench_product"
O2_CODE="$BUILD/bench/engine_run_bench_o2"
for tool in "$MKSFX" "$PRODUCT_CODE" "$O2_CODE"; do
    [ -x "$tool" ] || { echo "missing $tool: build first" >&2; exit 1; }
done
WORK="$BUILD/bench/native-work"
rm -rf "$WORK"
mkdir -p "$WORK"
trap 'rm -rf "$WORK"' EXIT

python3 "$HERE/make_bench_data.py" "$WORK" "$MEGABYTES" "$SMALL_FILES"
"$PRODUCT_CODE" stub "$WORK/stub.exe"
mapfile -t sets < <(python3 -c 'import json, sys
print("\n".join(s["name"] for s in json.load(open(sys.argv[1]))))' "$WORK/sets.json")
for set in "${sets[@]}"; do
    "$MKSFX" "$WORK/stub.exe" "$WORK/$set.zip" "$WORK/$set.exe" >/dev/null
done

python3 - "$WORK" "$RUNS" "$PRODUCT_CODE" "$O2_CODE" >"$WORK/plan.json" <<'PY'
import json, sys
work, runs, product, o2 = sys.argv[1:]
groups = []
for data in json.load(open(work + "/sets.json")):
    name = data["name"]
    out = lambda who: "%s/out-%s-%s" % (work, name, who)
    groups.append({"title": data["title"], "reference": "unzip -o -q", "cases": [
        {"name": "unzip -o -q", "argv": ["unzip", "-o", "-q", "%s/%s.zip" % (work, name),
                                         "-d", out("unzip")], "clean": [out("unzip")]},
        {"name": "engine, product code (-Os)",
         "argv": [product, "run", work, name + ".exe", "out-%s-product" % name],
         "clean": [out("product")]},
        {"name": "engine, -O2",
         "argv": [o2, "run", work, name + ".exe", "out-%s-o2" % name], "clean": [out("o2")]},
    ]})
json.dump({"runs": int(runs), "groups": groups}, sys.stdout)
PY
python3 "$HERE/interleave.py" "$WORK/plan.json"

# Every extraction must have given the same files as unzip, or the times mean nothing.
for set in "${sets[@]}"; do
    for who in product o2; do
        diff -r "$WORK/out-$set-unzip" "$WORK/out-$set-$who" >/dev/null ||
            { echo "the engine's $set output ($who) differs from unzip's" >&2; exit 1; }
    done
done
echo "all outputs equal unzip's"
