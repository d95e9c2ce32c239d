# The stand-in archiver that the main dialog's Run-archiver command starts in the Wine tests.
add_executable(record_command WIN32 record_command.cpp)
target_include_directories(record_command PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(record_command PRIVATE ${KOLBEX_WARNINGS})
target_link_options(record_command PRIVATE -static)

# The real start-up and main dialog with a failing Unzip command: how a failure outside a run ends
# the program while the dialog is up.
add_executable(startup_probe WIN32 startup_probe.cpp)
target_compile_options(startup_probe PRIVATE ${KOLBEX_WARNINGS})
target_link_libraries(startup_probe PRIVATE kolbex_shell kolbex_engine kolbex_inflate kolbex_base)
target_link_options(startup_probe PRIVATE -static -mconsole)

# The real start-up without the meter's window class: a main dialog that cannot be made.
add_executable(dialog_probe WIN32 dialog_probe.cpp)
target_compile_options(dialog_probe PRIVATE ${KOLBEX_WARNINGS})
target_link_libraries(dialog_probe PRIVATE kolbex_shell kolbex_engine kolbex_inflate kolbex_base)
target_link_options(dialog_probe PRIVATE -static -mconsole)
