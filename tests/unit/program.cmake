kolbex_add_unit_test(program_test
    SOURCES program_test.cpp
    LIBS kolbex_shell kolbex_engine kolbex_inflate kolbex_base)
