# The end-to-end tests under Wine, run on the programs of the stub64 build. The fixture makes the
# build's template Wine prefix once; each test copies it and runs on a display and a wineserver of
# its own, so the tests run in parallel with each other and with everything else.
set(kolbex_wine_work ${PROJECT_BINARY_DIR}/wine)
set(kolbex_wine_bin ${KOLBEX_STUB64_DIR}/tests/wine)
set(kolbex_wine_scripts ${CMAKE_CURRENT_LIST_DIR})

add_test(NAME wine_prefix COMMAND bash ${kolbex_wine_scripts}/make_prefix.sh ${kolbex_wine_work})
set_tests_properties(wine_prefix PROPERTIES LABELS wine FIXTURES_SETUP wine_prefix TIMEOUT 600)

# kolbex_add_wine_test(name) registers tests/wine/test_<name>.sh as the test wine_<name>; the
# script gets the work folder and the folder of the stub64 test programs.
function(kolbex_add_wine_test name)
    add_test(NAME wine_${name}
        COMMAND bash ${kolbex_wine_scripts}/test_${name}.sh ${kolbex_wine_work} ${kolbex_wine_bin})
    # Above the scripts' own limits, so that a stuck test still ends with its screenshot.
    set_tests_properties(wine_${name} PROPERTIES LABELS wine FIXTURES_REQUIRED wine_prefix
        TIMEOUT 300)
endfunction()

foreach(name
    ask_ok_cancel
    disk_swap
    e2e_auto
    e2e_damaged
    e2e_dialog
    e2e_meter
    e2e_password
    e2e_spanned
    engine_extract
    failure_box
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

