# Entry output, the archive walk, engine start-up and whole runs, over the host layer with images
# made in a temporary folder; the whole runs compare with what Info-ZIP unzip extracts.
kolbex_add_unit_test(engine_run_test
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/entry_output_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/archive_walk_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/engine_start_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/engine_run_test.cpp
    LIBS kolbex_test_engine_run kolbex_engine ZLIB::ZLIB)
