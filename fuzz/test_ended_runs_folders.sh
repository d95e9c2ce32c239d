#!/usr/bin/env bash
# test_ended_runs_folders.sh FUZZER NAME: a fuzzer killed while it runs leaves its temporary folder
# (NAME-...) behind, and the next start of the fuzzer removes it; a folder of a process still
# alive and a folder of another name stay. Runs in a folder of its own through TMPDIR, so that
# fuzzers at work in /dev/shm meanwhile are not touched.
set -euo pipefail
FUZZER="$1"
NAME="$2"
SCRATCH="$(mktemp -d)"
PID=
trap '[ -z "$PID" ] || kill -9 "$PID" 2>/dev/null || true; rm -rf "$SCRATCH"' EXIT
export TMPDIR="$SCRATCH/tmp"
mkdir -p "$TMPDIR" "$SCRATCH/corpus"

fail() {
    echo "FAIL: $*" >&2
    ls -la "$TMPDIR" >&2
    exit 1
}

# A fuzzer at work, ended as a crash or a timeout ends it: no exit handler runs.
"$FUZZER" -max_total_time=600 "$SCRATCH/corpus" >"$SCRATCH/killed.log" 2>&1 &
PID=$!
for _ in $(seq 1 1200); do
    [ -z "$(ls -A "$TMPDIR")" ] || break
    kill -0 "$PID" 2>/dev/null || fail "the fuzzer ended before it made its folder"
    sleep 0.1
done
kill -9 "$PID"
wait "$PID" 2>/dev/null || true
PID=
LEFT="$(ls -A "$TMPDIR")"
[ -n "$LEFT" ] || fail "the killed fuzzer left no folder; nothing is tried"

# Of the harness's own form, but of a live process (this shell); and one of another name.
mkdir "$TMPDIR/$NAME-$$-Keep01" "$TMPDIR/$NAME-kept"

"$FUZZER" -runs=1 "$SCRATCH/corpus" >"$SCRATCH/next.log" 2>&1 || fail "the next run failed"
[ ! -e "$TMPDIR/$LEFT" ] || fail "the killed fuzzer's $LEFT is still there after the next run"
[ -d "$TMPDIR/$NAME-$$-Keep01" ] || fail "the folder of a live process was removed"
[ -d "$TMPDIR/$NAME-kept" ] || fail "a folder of another name was removed"
[ "$(ls -A "$TMPDIR" | wc -l)" -eq 2 ] || fail "the next run left more than the two kept folders"
echo "ok: $LEFT removed by the next run"
