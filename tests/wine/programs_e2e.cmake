# Types a text into a field of the program under test, for the end-to-end tests.
add_executable(e2e_type e2e_type.cpp)
target_compile_options(e2e_type PRIVATE ${KOLBEX_WARNINGS})
target_link_libraries(e2e_type PRIVATE wine_ui_wait)
target_link_options(e2e_type PRIVATE -static)
