# The Deflate decoder through the engine's block layer over host files, with zlib as the reference.
kolbex_add_unit_test(inflate_test
    SOURCES
        huff_table_test.cpp
        inflate_codes_test.cpp
        inflate_dynamic_test.cpp
        inflate_stream_test.cpp
        inflate_zlib_test.cpp
        inflate_block_run.cpp
    LIBS kolbex_engine kolbex_inflate kolbex_base kolbex_test_messages ZLIB::ZLIB)
foreach(variant "" "_san")
    target_compile_definitions(inflate_test${variant} PRIVATE
        KOLBEX_INFLATE_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures/inflate")
endforeach()
