# The archive file and spanned disks, output paths and folders, and the host file layer under
# them, over real temporary folders.
kolbex_add_unit_test(disks_paths_test
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/disks_paths_fixture.cpp
        ${CMAKE_CURRENT_LIST_DIR}/host_files_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/archive_file_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/output_path_test.cpp
    LIBS kolbex_engine kolbex_inflate kolbex_base kolbex_test_messages)
