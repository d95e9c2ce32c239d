# The Deflate decoder on its own, fed from memory through the test hooks, with zlib as the
# reference.
kolbex_add_unit_test(inflate_test
    SOURCES
        huff_table_test.cpp
        inflate_codes_test.cpp
        inflate_dynamic_test.cpp
        inflate_stream_test.cpp
        inflate_zlib_test.cpp
    LIBS kolbex_test_inflate_hooks kolbex_inflate ZLIB::ZLIB)
foreach(target ${kolbex_twins})
    target_compile_definitions(${target} PRIVATE
        KOLBEX_INFLATE_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures/inflate")
endforeach()
