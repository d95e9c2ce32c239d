# Runs the decoder's fuzzer, which the fuzz sub-build made, for a bounded time. New inputs go to a
# corpus in the build tree; the fixtures are read-only seeds. A crash leaves its input beside the
# corpus, to become a fixture with a test that replays it.
set(kolbex_inflate_corpus ${PROJECT_BINARY_DIR}/fuzz-corpus/inflate)
file(MAKE_DIRECTORY ${kolbex_inflate_corpus})
add_test(NAME inflate_fuzz
    COMMAND ${KOLBEX_FUZZ_DIR}/fuzz/inflate_fuzz
        -max_total_time=30 -max_len=4096 -timeout=10
        -artifact_prefix=${PROJECT_BINARY_DIR}/fuzz-corpus/inflate-
        ${kolbex_inflate_corpus} ${PROJECT_SOURCE_DIR}/tests/fixtures/inflate)
set_tests_properties(inflate_fuzz PROPERTIES LABELS "fuzz" TIMEOUT 120)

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
