# Runs the fuzzers that the fuzz sub-build made, each for a bounded time. New inputs go to a corpus
# in the build tree; the fixtures are read-only seeds. A crash (or, for the runs, a file written
# outside the target folder) leaves its input beside the corpus, to become a fixture with a test
# that replays it.

# Every library of the fuzz build carries coverage and the sanitizers, which stop at their first
# report.
add_test(NAME fuzz_instrumented
    COMMAND bash ${PROJECT_SOURCE_DIR}/fuzz/check_instrumented.sh ${KOLBEX_FUZZ_DIR})
set_tests_properties(fuzz_instrumented PROPERTIES LABELS "fuzz")

# kolbex_add_fuzz_test(name max_len seeds) registers the fuzzer `name`_fuzz, fed inputs of up to
# max_len bytes and seeded from the fixture folder seeds.
function(kolbex_add_fuzz_test name max_len seeds)
    set(corpus ${PROJECT_BINARY_DIR}/fuzz-corpus/${name})
    file(MAKE_DIRECTORY ${corpus})
    add_test(NAME ${name}_fuzz
        COMMAND ${KOLBEX_FUZZ_DIR}/fuzz/${name}_fuzz
            -max_total_time=30 -max_len=${max_len} -timeout=10
            -artifact_prefix=${PROJECT_BINARY_DIR}/fuzz-corpus/${name}-
            ${corpus} ${seeds})
    set_tests_properties(${name}_fuzz PROPERTIES LABELS "fuzz" TIMEOUT 120)
endfunction()

# The decoder, on raw Deflate streams.
kolbex_add_fuzz_test(inflate 4096 ${PROJECT_SOURCE_DIR}/tests/fixtures/inflate)
# The whole run, on small images that mksfx made (tests/fixtures/run).
kolbex_add_fuzz_test(run 8192 ${PROJECT_SOURCE_DIR}/tests/fixtures/run)
# The whole run over a set of disks, on small sets that mksfx made (tests/fixtures/disks, made by
# fuzz/make_disk_seeds.sh).
kolbex_add_fuzz_test(disks 16384 ${PROJECT_SOURCE_DIR}/tests/fixtures/disks)

# kolbex_add_fuzz_replay(name fuzzer input) runs the fuzzer `fuzzer`_fuzz once on the fixture
# input, so that an input that once hung or crashed a fuzzer is tried by every test run, not only
# when a campaign happens upon it again. libFuzzer's own limits turn a hang into a failure.
function(kolbex_add_fuzz_replay name fuzzer input)
    add_test(NAME ${name}
        COMMAND ${KOLBEX_FUZZ_DIR}/fuzz/${fuzzer}_fuzz -timeout=60 -rss_limit_mb=2048
            ${PROJECT_SOURCE_DIR}/tests/fixtures/${input})
    set_tests_properties(${name} PROPERTIES LABELS "fuzz" TIMEOUT 180)
endfunction()

# An archive that repeats a name more often than a fixed count of answers covers, then asks for a
# disk that is not in the drive: every box must be answered, or the prompt comes back forever.
kolbex_add_fuzz_replay(run_fuzz_answers_every_box run run/repeats-spanned.exe)

# A fuzzer that died leaves its temporary folder; the next one removes it.
foreach(name run disks)
    add_test(NAME ${name}_fuzz_removes_ended_runs_folders
        COMMAND bash ${PROJECT_SOURCE_DIR}/fuzz/test_ended_runs_folders.sh
            ${KOLBEX_FUZZ_DIR}/fuzz/${name}_fuzz kolbex-${name}-fuzz)
    set_tests_properties(${name}_fuzz_removes_ended_runs_folders
        PROPERTIES LABELS "fuzz" TIMEOUT 300)
endforeach()
