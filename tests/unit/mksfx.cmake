# The creating tool, run as a program on archives made by real tools, and the image self-checks
# run on what it made.
kolbex_add_unit_test(mksfx_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mksfx_test.cpp ${CMAKE_CURRENT_LIST_DIR}/mksfx_fixture.cpp
    LIBS ZLIB::ZLIB)
kolbex_add_unit_test(mksfx_command_line_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mksfx_command_line_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/mksfx_fixture.cpp
    LIBS ZLIB::ZLIB)
kolbex_add_unit_test(mksfx_output_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mksfx_output_test.cpp ${CMAKE_CURRENT_LIST_DIR}/mksfx_fixture.cpp
    LIBS ZLIB::ZLIB)
kolbex_add_unit_test(mksfx_names_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mksfx_names_test.cpp
        ${PROJECT_SOURCE_DIR}/tools/mksfx/entry_names.cpp
        ${PROJECT_SOURCE_DIR}/tools/mksfx/code_page.cpp
        ${PROJECT_SOURCE_DIR}/tools/mksfx/zip_archive.cpp
        ${PROJECT_SOURCE_DIR}/tools/mksfx/files.cpp
        ${PROJECT_SOURCE_DIR}/tools/mksfx/interrupt.cpp
        ${PROJECT_SOURCE_DIR}/tools/mksfx/pe_checksum.cpp
    LIBS kolbex_engine ZLIB::ZLIB)
kolbex_add_unit_test(self_check_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/self_check_test.cpp ${CMAKE_CURRENT_LIST_DIR}/mksfx_fixture.cpp
    LIBS kolbex_engine ZLIB::ZLIB)
# The disks of spanned sets against the sums of those the tool wrote before.
kolbex_add_unit_test(mksfx_span_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mksfx_span_test.cpp ${CMAKE_CURRENT_LIST_DIR}/mksfx_fixture.cpp
    LIBS ZLIB::ZLIB)
foreach(variant "" "_san")
    target_compile_definitions(mksfx_span_test${variant} PRIVATE
        KOLBEX_SPAN_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures/span")
endforeach()
foreach(test mksfx_test mksfx_command_line_test mksfx_output_test mksfx_span_test self_check_test)
    foreach(variant "" "_san")
        target_compile_definitions(${test}${variant} PRIVATE MKSFX_PATH="$<TARGET_FILE:mksfx>")
        add_dependencies(${test}${variant} mksfx)
    endforeach()
endforeach()
