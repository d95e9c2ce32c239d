# The creating tool's test stub: holds the parameter record and runs the image self-checks.
add_executable(mksfx_probe mksfx_probe.cpp)
target_compile_options(mksfx_probe PRIVATE ${KOLBEX_WARNINGS})
target_link_libraries(mksfx_probe PRIVATE kolbex_engine)
target_link_options(mksfx_probe PRIVATE -static)
