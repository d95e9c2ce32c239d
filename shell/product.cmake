# The product: kolbex32.exe (PE32) in the i686 build, kolbex64.exe (PE32+) in the x86_64 build,
# both from the same program libraries. No run-time library and no start-up code: the image's entry
# point is ProgramEntry, and it imports only from system DLLs (shell32 is loaded at run time).
if(NOT KOLBEX_TARGET STREQUAL "windows")
    return()
endif()

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    set(kolbex_product kolbex32)
    # 32-bit C names carry a leading underscore; ProgramEntry takes no arguments, so no @n.
    set(kolbex_entry _ProgramEntry)
    # Windows 95 and NT 4 refuse an image that asks for a later subsystem version.
    set(kolbex_subsystem windows:4.0)
else()
    set(kolbex_product kolbex64)
    set(kolbex_entry ProgramEntry)
    set(kolbex_subsystem windows)
endif()

# libgcc's helpers (the 64-bit division of the meter's percentage) carry unwind tables, which only
# a C++ unwinder reads, and the program has none. Linked, the tables would take a section of their
# own that the link must keep, and keep alive with them helpers that nothing calls; the product
# links a copy of libgcc without them.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
    OUTPUT_VARIABLE kolbex_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
set(kolbex_libgcc_product ${CMAKE_CURRENT_BINARY_DIR}/libgcc_product.a)
add_custom_command(OUTPUT ${kolbex_libgcc_product}
    COMMAND ${CMAKE_OBJCOPY} --remove-section=.eh_frame ${kolbex_libgcc} ${kolbex_libgcc_product}
    DEPENDS ${kolbex_libgcc}
    VERBATIM)
add_custom_target(kolbex_libgcc_product DEPENDS ${kolbex_libgcc_product})

# The compiler may emit calls to memcpy, memset or memmove on its own; they live here, in the
# product alone.
add_executable(${kolbex_product} WIN32 ${CMAKE_CURRENT_LIST_DIR}/freestanding.cpp)
target_compile_options(${kolbex_product} PRIVATE ${KOLBEX_WARNINGS} ${KOLBEX_FREESTANDING_FLAGS}
    -ffreestanding -fno-builtin -fno-tree-loop-distribute-patterns)
# Every program library is named, so that libgcc's helpers follow all of them on the line.
target_link_libraries(${kolbex_product} PRIVATE kolbex_shell kolbex_shell_logic kolbex_engine
    kolbex_inflate kolbex_base kernel32 user32 gdi32 advapi32 ${kolbex_libgcc_product})
add_dependencies(${kolbex_product} kolbex_libgcc_product)
target_link_options(${kolbex_product} PRIVATE
    -nostdlib -nostartfiles -s
    -Wl,--entry,${kolbex_entry} -Wl,--undefined,${kolbex_entry}
    -Wl,--subsystem,${kolbex_subsystem}
    -Wl,--major-os-version,4 -Wl,--minor-os-version,0
    -Wl,--gc-sections
    # An executable is never moved, so it needs no relocations: a smaller image.
    -Wl,--disable-dynamicbase -Wl,--disable-reloc-section)
