# Checks on what the cross builds made, without running it.
include_guard(GLOBAL)

add_test(NAME stub_signatures
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_signatures.sh ${KOLBEX_STUB32_DIR}
        ${KOLBEX_STUB64_DIR})
set_tests_properties(stub_signatures PROPERTIES LABELS stub TIMEOUT 300)

add_test(NAME stub_product COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_product.sh ${KOLBEX_STUB32_DIR})
set_tests_properties(stub_product PROPERTIES LABELS stub TIMEOUT 120)
