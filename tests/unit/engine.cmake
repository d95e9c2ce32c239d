add_library(kolbex_test_messages STATIC test_messages.cpp)
target_include_directories(kolbex_test_messages PUBLIC ${PROJECT_SOURCE_DIR} ${KOLBEX_GENERATED_DIR})
target_link_libraries(kolbex_test_messages PUBLIC ZLIB::ZLIB)
add_dependencies(kolbex_test_messages kolbex_resources)

kolbex_add_unit_test(engine_base_test
    SOURCES bytes_test.cpp crc32_test.cpp failure_test.cpp
    LIBS kolbex_base kolbex_test_messages)
