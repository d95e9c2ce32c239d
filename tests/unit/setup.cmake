# scripts/setup waits out an apt lock that another install holds and stops at once on any other
# failure; run against stand-ins for apt-get and its helpers, so the machine's packages are untouched.
add_test(NAME setup_apt_locks
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/setup_test.sh ${PROJECT_SOURCE_DIR}/scripts/setup)
set_tests_properties(setup_apt_locks PROPERTIES LABELS unit)
