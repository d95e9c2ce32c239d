# Shows the "Meter" control in a window of its own, for the screenshot test of its two colours.
add_executable(meter_demo meter_demo.cpp)
target_compile_options(meter_demo PRIVATE ${KOLBEX_WARNINGS})
target_link_libraries(meter_demo PRIVATE wine_probe_messages kolbex_shell_logic gdi32 user32)
target_link_options(meter_demo PRIVATE -static)
