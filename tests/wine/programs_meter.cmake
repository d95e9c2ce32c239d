# Shows the "Meter" control in a window of its own, for the screenshot test of its two colours.
add_executable(meter_demo meter_demo.cpp ${PROJECT_SOURCE_DIR}/shell/meter.cpp)
target_compile_options(meter_demo PRIVATE ${KOLBEX_WARNINGS})
target_link_libraries(meter_demo PRIVATE wine_probe_messages kolbex_engine kolbex_inflate kolbex_base gdi32 user32)
target_link_options(meter_demo PRIVATE -static)
