kolbex_add_unit_test(engine_base_test
    SOURCES bytes_test.cpp crc32_test.cpp failure_test.cpp
    LIBS kolbex_base kolbex_test_messages)
