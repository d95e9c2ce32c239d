# The engine's start-up and one extraction run over the program's own image, without the shell.
add_executable(run_engine run_engine.cpp)
target_compile_options(run_engine PRIVATE ${KOLBEX_WARNINGS})
target_link_libraries(run_engine PRIVATE kolbex_engine kolbex_inflate kolbex_base)
target_link_options(run_engine PRIVATE -static)
