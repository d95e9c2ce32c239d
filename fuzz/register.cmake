# Runs the decoder's fuzzers, which the fuzz sub-build made, each for a bounded time: the one of
# the 64-bit loop and, on a 64-bit host, the one of the loop the 32-bit product ships. New inputs go
# to a corpus in the build tree; the fixtures are read-only seeds. A crash leaves its input beside
# the corpus, to become a fixture with a test that replays it.
set(kolbex_inflate_fuzzers inflate)
if(KOLBEX_NOWIDE_VARIANT)
    list(APPEND kolbex_inflate_fuzzers inflate_nowide)
endif()
foreach(name ${kolbex_inflate_fuzzers})
    set(corpus ${PROJECT_BINARY_DIR}/fuzz-corpus/${name})
    file(MAKE_DIRECTORY ${corpus})
    add_test(NAME ${name}_fuzz
        COMMAND ${KOLBEX_FUZZ_DIR}/fuzz/${name}_fuzz
            -max_total_time=30 -max_len=4096 -timeout=10
            -artifact_prefix=${PROJECT_BINARY_DIR}/fuzz-corpus/${name}-
            ${corpus} ${PROJECT_SOURCE_DIR}/tests/fixtures/inflate)
    set_tests_properties(${name}_fuzz PROPERTIES LABELS "fuzz" TIMEOUT 120)
endforeach()

# The whole run's fuzzer, seeded with small images that mksfx made (tests/fixtures/run). A crash or
# a file written outside the target folder leaves its input beside the corpus.
set(kolbex_run_corpus ${PROJECT_BINARY_DIR}/fuzz-corpus/run)
file(MAKE_DIRECTORY ${kolbex_run_corpus})
add_test(NAME run_fuzz
    COMMAND ${KOLBEX_FUZZ_DIR}/fuzz/run_fuzz
        -max_total_time=30 -max_len=8192 -timeout=10
        -artifact_prefix=${PROJECT_BINARY_DIR}/fuzz-corpus/run-
        ${kolbex_run_corpus} ${PROJECT_SOURCE_DIR}/tests/fixtures/run)
set_tests_properties(run_fuzz PROPERTIES LABELS "fuzz" TIMEOUT 120)
