# The Deflate decoder, over a stand-in for the engine's block layer, with zlib as the reference.
kolbex_add_unit_test(inflate_test
    SOURCES
        huff_table_test.cpp
        inflate_codes_test.cpp
        inflate_dynamic_test.cpp
        inflate_stream_test.cpp
        inflate_zlib_test.cpp
        inflate_test_host.cpp
    LIBS kolbex_inflate kolbex_base ZLIB::ZLIB)
foreach(variant "" "_san")
    target_compile_definitions(inflate_test${variant} PRIVATE
        KOLBEX_INFLATE_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures/inflate")
endforeach()
