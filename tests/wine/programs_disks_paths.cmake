# Runs the archive file's disk prompts and the output paths on the real platform.
add_executable(disks_paths_probe ${CMAKE_CURRENT_LIST_DIR}/disks_paths_probe.cpp)
target_compile_options(disks_paths_probe PRIVATE ${KOLBEX_WARNINGS})
target_link_libraries(disks_paths_probe PRIVATE wine_probe_messages kolbex_engine kolbex_inflate kolbex_base)
target_link_options(disks_paths_probe PRIVATE -static)
