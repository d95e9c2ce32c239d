# The Deflate decoder on its own, fed from memory through the test hooks, with zlib as the
# reference.
set(kolbex_inflate_test_sources
    huff_table_test.cpp
    inflate_codes_test.cpp
    inflate_dynamic_test.cpp
    inflate_stream_test.cpp
    inflate_zlib_test.cpp)
kolbex_add_unit_test(inflate_test
    SOURCES ${kolbex_inflate_test_sources}
    LIBS kolbex_test_inflate_hooks kolbex_inflate ZLIB::ZLIB)
set(kolbex_inflate_tests inflate_test)

# The same tests of the decoder without the 64-bit loop: the loop the 32-bit product ships.
if(KOLBEX_NOWIDE_VARIANT)
    kolbex_add_unit_test(inflate_nowide_test
        SOURCES ${kolbex_inflate_test_sources}
        LIBS kolbex_test_inflate_hooks kolbex_inflate_nowide ZLIB::ZLIB)
    list(APPEND kolbex_inflate_tests inflate_nowide_test)
endif()

foreach(test ${kolbex_inflate_tests})
    foreach(variant "" "_san")
        target_compile_definitions(${test}${variant} PRIVATE
            KOLBEX_INFLATE_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures/inflate")
    endforeach()
endforeach()
