kolbex_add_unit_test(program_test
    SOURCES program_test.cpp
    LIBS kolbex_test_engine_run kolbex_shell kolbex_engine kolbex_inflate kolbex_base
        ZLIB::ZLIB)
