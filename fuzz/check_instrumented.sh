#!/usr/bin/env bash
# Checks that every library of the fuzz build is instrumented as the fuzzers need it: each object
# that holds code calls the coverage hooks (the fuzzer sees its paths) and AddressSanitizer, and no
# UndefinedBehaviorSanitizer check in it goes on after its report (only the handlers that end the
# run are called). A library built without the fuzz build's flags fails here by name.
# check_instrumented.sh <fuzz build folder>
set -euo pipefail
BUILD="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
failed=0
libraries=0
while IFS= read -r library; do
    libraries=$((libraries + 1))
    rm -rf "${WORK:?}"/*
    (cd "$WORK" && ar x "$library")
    for object in "$WORK"/*.o; do
        name="${library#"$BUILD"/}: $(basename "$object")"
        # An object of data alone has nothing to instrument but the redzones of its variables,
        # which AddressSanitizer's own constructor registers.
        nm --defined-only "$object" | grep ' [Tt] ' | grep -qv ' asan\.module_[cd]tor$' || continue
        undefined="$(nm -u "$object")"
        grep -q '__sanitizer_cov_' <<<"$undefined" || { echo "$name: no coverage"; failed=1; }
        grep -q '__asan_' <<<"$undefined" || { echo "$name: no AddressSanitizer"; failed=1; }
        recovering="$(grep -o '__ubsan_handle_[a-z0-9_]*' <<<"$undefined" |
            grep -v -e '_abort$' -e '^__ubsan_handle_builtin_unreachable$' \
                -e '^__ubsan_handle_missing_return$' | sort -u | tr '\n' ' ' || true)"
        if [ -n "$recovering" ]; then
            echo "$name: UndefinedBehaviorSanitizer goes on after a report: $recovering"
            failed=1
        fi
    done
done < <(find "$BUILD" -name '*.a' -not -path '*/CMakeFiles/*' | sort)
if [ "$libraries" -eq 0 ]; then
    echo "no library in $BUILD"
    exit 1
fi
if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "$libraries libraries instrumented"
