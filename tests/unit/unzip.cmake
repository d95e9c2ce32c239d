# The password dialog, its packed template and the Unzip command with its meter timer.
kolbex_add_unit_test(password_dialog_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/password_dialog_test.cpp
    LIBS kolbex_shell kolbex_engine kolbex_inflate kolbex_base ZLIB::ZLIB)

# The test program supplies RunExtraction itself, so the engine's run is never linked in.
kolbex_add_unit_test(unzip_command_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/unzip_command_test.cpp
    LIBS kolbex_shell kolbex_engine kolbex_inflate kolbex_base kolbex_test_messages)
