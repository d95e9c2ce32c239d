# The engine's block layer with decryption and progress: refills, disk changes, output blocks,
# the meter, the abort poll, and Info-ZIP's encrypted archives.
kolbex_add_unit_test(block_io_test
    SOURCES
        block_io_fixture.cpp
        block_io_test.cpp
        decrypt_test.cpp
        progress_test.cpp
    LIBS kolbex_engine kolbex_test_messages ZLIB::ZLIB)
