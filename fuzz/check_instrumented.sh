#!/usr/bin/env bash
# Checks that every library of the fuzz build is instrumented as the fuzzers need it: each object
# that holds code calls the coverage hooks (the fuzzer sees its paths) and AddressSanitizer, and no
# UndefinedBehaviorSanitizer check in it goes on after its report (only the handlers that end the
# run are called). A library built without the fuzz build's flags fails here by name.
# check_instrumented.sh <fuzz build folder>
set -euo pipefail
BUILD="$1"
mapfile -t libraries < <(find "$BUILD" -name '*.a' -not -path '*/CMakeFiles/*' | sort)
if [ "${#libraries[@]}" -eq 0 ]; then
    echo "no library in $BUILD"
    exit 1
fi
# nm -A names each symbol's library and object: "lib.a:object.o:address T name". An object of data alone
# has no code to instrument but the redzones of its variables, which AddressSanitizer's own
# constructor registers.
nm -A "${libraries[@]}" 2>/dev/null | awk -v build="$BUILD/" '
    NF >= 2 {
        object = $1
        sub(build, "", object)
        sub(/:[0-9a-f]*$/, "", object)
        symbol = $NF
        if ($(NF - 1) ~ /^[Tt]$/ && symbol !~ /^asan\.module_[cd]tor$/) code[object] = 1
        if ($(NF - 1) != "U") next
        if (symbol ~ /^__sanitizer_cov_/) coverage[object] = 1
        if (symbol ~ /^__asan_/) asan[object] = 1
        if (symbol ~ /^__ubsan_handle_/ && symbol !~ /_abort$/ &&
            symbol != "__ubsan_handle_builtin_unreachable" &&
            symbol != "__ubsan_handle_missing_return") recovering[object] = recovering[object] " " symbol
    }
    END {
        failed = 0
        for (object in code) {
            if (!(object in coverage)) { print object " no coverage"; failed = 1 }
            if (!(object in asan)) { print object " no AddressSanitizer"; failed = 1 }
            if (object in recovering) {
                print object " UndefinedBehaviorSanitizer goes on after a report:" recovering[object]
                failed = 1
            }
        }
        exit failed
    }' | sort
echo "${#libraries[@]} libraries instrumented"
