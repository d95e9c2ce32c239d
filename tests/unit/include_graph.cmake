# The layers' include graph: every include of the program's folders points down (shell, engine,
# inflate, base, platform), and the check itself catches what it should in a made-up tree.
add_test(NAME include_graph COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check_includes
    ${PROJECT_SOURCE_DIR})
add_test(NAME include_graph_check
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_includes_test.sh
        ${PROJECT_SOURCE_DIR}/scripts/check_includes ${PROJECT_SOURCE_DIR}/tests/fixtures/include_graph)
set_tests_properties(include_graph include_graph_check PROPERTIES LABELS unit)
