# Types a text into a field of the program under test, for the end-to-end tests.
add_executable(e2e_type e2e_type.cpp)
target_include_directories(e2e_type PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(e2e_type PRIVATE ${KOLBEX_WARNINGS})
target_link_libraries(e2e_type PRIVATE user32 kernel32)
target_link_options(e2e_type PRIVATE -static)
