# The meter control, the command line, the default target folder and the archiver launch, over the
# host layer, apart from the rest of the shell (the dialogs and start-up).
kolbex_add_unit_test(shell_logic_test
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/command_line_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/meter_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/default_folder_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/launch_test.cpp
    LIBS kolbex_shell_logic kolbex_test_messages)
