#!/usr/bin/env bash
# The include check over a small tree of made-up includes: it must fail and name exactly the
# offending lines that the tree's expected.txt lists, no more.
#   check_includes_test.sh CHECKER TREE
set -uo pipefail
out="$(bash "$1" "$2" 2>/dev/null)"
rc=$?
if [ "$rc" -ne 1 ]; then
    echo "the check answered $rc, not 1" >&2
    exit 1
fi
diff "$2/expected.txt" <(printf '%s\n' "$out")
