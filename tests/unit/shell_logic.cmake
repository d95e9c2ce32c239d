# The meter control, the command line, the default target folder and the archiver launch, over the
# host layer. Their sources are built in directly, so that these tests stand apart from the rest of
# the shell (the dialogs and start-up).
set(kolbex_shell_logic_sources
    ${PROJECT_SOURCE_DIR}/shell/command_line.cpp
    ${PROJECT_SOURCE_DIR}/shell/default_folder.cpp
    ${PROJECT_SOURCE_DIR}/shell/launch.cpp
    ${PROJECT_SOURCE_DIR}/shell/meter.cpp)
kolbex_add_unit_test(shell_logic_test
    SOURCES
        ${kolbex_shell_logic_sources}
        ${CMAKE_CURRENT_LIST_DIR}/command_line_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/meter_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/default_folder_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/launch_test.cpp
    LIBS kolbex_engine kolbex_inflate kolbex_base kolbex_test_messages)
