# The end-to-end tests under Wine, run on the programs of the stub64 build. The fixture makes the
# build's template Wine prefix once; each test copies it and runs on a display and a wineserver of
# its own, so the tests run in parallel with each other and with everything else.
set(kolbex_wine_work ${PROJECT_BINARY_DIR}/wine)
set(kolbex_wine_bin ${KOLBEX_STUB64_DIR}/tests/wine)
set(kolbex_wine_scripts ${CMAKE_CURRENT_LIST_DIR})

# CTest's limit stays well above the harness's own (WINE_LIMIT_SECONDS, read from wine_env.sh), so
# that a wait that fails is reported by the harness, with its screenshot, and a test is never cut
# off by CTest while it does its steps on a loaded machine. Making the template prefix takes three
# programs in a row, each within the harness's limit.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kolbex_wine_scripts}/wine_env.sh)
file(STRINGS ${kolbex_wine_scripts}/wine_env.sh kolbex_wine_limit REGEX "^WINE_LIMIT_SECONDS=[0-9]+$")
string(REGEX REPLACE "^WINE_LIMIT_SECONDS=" "" kolbex_wine_limit "${kolbex_wine_limit}")
if(NOT kolbex_wine_limit MATCHES "^[0-9]+$")
    message(FATAL_ERROR "tests/wine/wine_env.sh sets no WINE_LIMIT_SECONDS")
endif()
math(EXPR kolbex_wine_ctest_timeout "${kolbex_wine_limit} * 5")

add_test(NAME wine_prefix COMMAND bash ${kolbex_wine_scripts}/make_prefix.sh ${kolbex_wine_work})
set_tests_properties(wine_prefix PROPERTIES LABELS wine FIXTURES_SETUP wine_prefix
    TIMEOUT ${kolbex_wine_ctest_timeout})

# kolbex_add_wine_test(name) registers tests/wine/test_<name>.sh as the test wine_<name>; the
# script gets the work folder and the folder of the stub64 test programs.
function(kolbex_add_wine_test name)
    add_test(NAME wine_${name}
        COMMAND bash ${kolbex_wine_scripts}/test_${name}.sh ${kolbex_wine_work} ${kolbex_wine_bin})
    set_tests_properties(wine_${name} PROPERTIES LABELS wine FIXTURES_REQUIRED wine_prefix
        TIMEOUT ${kolbex_wine_ctest_timeout})
endfunction()

foreach(name
    ask_ok_cancel
    dialog_not_made
    disk_swap
    e2e_auto
    e2e_damaged
    e2e_dialog
    e2e_meter
    e2e_password
    e2e_spanned
    e2e_spanned_password
    engine_extract
    failure_box
    folder_removed
    harness_failure_shot
    hostile_archives
    main_dialog
    main_dialog_failure
    main_dialog_folder
    meter
    mksfx_image
    mksfx_large_image
    output_paths
    startup_gates
    startup_message
    startup_version
    )
    kolbex_add_wine_test(${name})
endforeach()

