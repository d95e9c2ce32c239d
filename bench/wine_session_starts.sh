#!/usr/bin/env bash
# How reliably the Wine tests' sessions start: starts and ends the tests' session (WineBeginSession,
# then its end as a test's) again and again, in several loops side by side, and counts the starts
# that Wine set up incomplete (the session started again) and those that failed. Reported, never
# asserted; not run by CTest. By hand, after a build (one busy loop per core beside it is the
# harsh case):
#   bash bench/wine_session_starts.sh <build>/wine <build>/stub64/tests/wine 220 3
#   bash bench/wine_session_starts.sh <build>/wine <build>/stub64/tests/wine 220 3 randomized
# The last form starts the session's programs with address-space randomization on, as Wine starts
# them by default, to see what the session's checks still catch.
# wine_session_starts.sh <work-dir> <bin-dir> <starts per loop> <loops> [randomized]
set -euo pipefail
if [ $# -lt 4 ]; then
    echo "usage: wine_session_starts.sh <work-dir> <bin-dir> <starts> <loops> [randomized]" >&2
    exit 2
fi
HERE="$(cd "$(dirname "$0")" && pwd)"
WORK_DIR="$(cd "$1" && pwd)"
BIN_DIR="$(cd "$2" && pwd)"
STARTS="$3"
LOOPS="$4"
RANDOMIZED="${5:-}"
[ -f "$WORK_DIR/prefix-template/.kolbex-ready" ] ||
    bash "$HERE/../tests/wine/make_prefix.sh" "$WORK_DIR"
RESULTS="$WORK_DIR/session-starts-${RANDOMIZED:-fixed}"
rm -rf "$RESULTS"
mkdir -p "$RESULTS"

# One session, as a test has it; prints its status, the tries it took and its seconds.
OneSession() {
    local name="$1" begun=$EPOCHREALTIME status=0
    bash -c '
        source "$1/../tests/wine/wine_env.sh"
        [ -z "$5" ] || WINE_LAUNCH=()
        BIN_DIR="$2"
        WineBeginSession "$3" "$(basename "$6")/$4"
    ' session "$HERE" "$BIN_DIR" "$WORK_DIR" "$name" "$RANDOMIZED" "$RESULTS" >/dev/null 2>&1 ||
        status=$?
    local log="$RESULTS/$name/test.log"
    local again
    again="$(grep -c '^Wine could not set up the session' "$log" 2>/dev/null || true)"
    echo "$status $((${again:-0} + 1)) $(python3 -c "print(round($EPOCHREALTIME - $begun, 2))")"
    # The log of a start that lost anything is kept; the others go.
    if [ "$status" -eq 0 ] && [ "${again:-0}" -eq 0 ]; then
        rm -rf "${RESULTS:?}/$name"
    fi
}

for loop in $(seq "$LOOPS"); do
    (
        for start in $(seq "$STARTS"); do
            OneSession "loop$loop-$start"
        done >"$RESULTS/loop$loop.txt"
    ) &
done
wait
cat "$RESULTS"/loop*.txt | awk -v randomized="${RANDOMIZED:-fixed}" '
    { n++; if ($1 != 0) failed++; if ($2 > 1) again++; if ($3 > slowest) slowest = $3; sum += $3 }
    END {
        printf "%d session starts (%s layout): %d set up again, %d failed; " \
            "mean %.2f s, slowest %.2f s a start and end\n",
            n, randomized, again, failed, sum / n, slowest
    }'
ls -d "$RESULTS"/loop*-* 2>/dev/null | sed 's/^/kept: /' || true
