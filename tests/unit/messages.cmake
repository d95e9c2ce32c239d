# The message table as the program unpacks it, the image records' layouts and the host layer's
# text functions that the messages go through.
kolbex_add_unit_test(message_table_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/message_table_test.cpp
    LIBS kolbex_base kolbex_test_messages)

kolbex_add_unit_test(records_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/records_test.cpp
    LIBS kolbex_base)

kolbex_add_unit_test(host_text_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/host_text_test.cpp
    LIBS kolbex_base)
