# Settings every build shares, and the helper that declares a library of the program's own code.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)

set(KOLBEX_WARNINGS -Wall -Wextra -Werror -Wshadow -Wconversion -Wno-sign-conversion)

# The program itself, as it goes into the stub: no run-time library, no exceptions, no RTTI.
set(KOLBEX_FREESTANDING_FLAGS -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
    -fno-threadsafe-statics -fno-stack-protector -fno-ident)
if(KOLBEX_TARGET STREQUAL "windows")
    # Lets the product's link drop every function that nothing in it reaches. Not -fdata-sections:
    # with it this compiler puts zero-filled variables into the image's data instead of its bss.
    list(APPEND KOLBEX_FREESTANDING_FLAGS -ffunction-sections)
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
        # The product must run on the oldest x86 that the Windows versions it admits run on: no
        # cmov, no SSE. Everything of the 32-bit build is compiled so.
        add_compile_options(-march=i486)
        # Smaller code for the program: arguments pushed rather than stored into a frame area
        # that stack probing would demand, and no 16-byte stack alignment that nothing here needs.
        # Probes matter only for frames of a page or more, which the frame limit rules out.
        list(APPEND KOLBEX_FREESTANDING_FLAGS -mpreferred-stack-boundary=2 -mno-stack-arg-probe
            -mno-accumulate-outgoing-args -Wframe-larger-than=4000)
    endif()
endif()

# The fuzz build: every library of it is built with coverage for the fuzzer and under the
# sanitizers, which stop at their first report, so that a fault anywhere a fuzzer reaches ends the
# run and the fuzzer is steered by the engine and the host layer as much as by the decoder.
if(KOLBEX_TARGET STREQUAL "fuzz")
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
endif()

set(KOLBEX_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

# kolbex_san_twins(var lib...) sets var to the libraries given, each replaced by its twin built
# under the sanitizers where it has one.
function(kolbex_san_twins var)
    set(libs)
    foreach(lib ${ARGN})
        if(TARGET ${lib}_san)
            list(APPEND libs ${lib}_san)
        else()
            list(APPEND libs ${lib})
        endif()
    endforeach()
    set(${var} ${libs} PARENT_SCOPE)
endfunction()

# kolbex_add_twins(name KIND STATIC|EXECUTABLE SOURCES ... LIBS ... OPTIONS ... [EXCLUDE_FROM_ALL])
# makes `name` of the sources, compiled with the warnings and OPTIONS and linked with LIBS, and on
# the host its twin `name_san`: the same, compiled and linked under AddressSanitizer and
# UndefinedBehaviorSanitizer, and linked with the `_san` twins of LIBS where they have one. A
# library passes its include folders and libraries on to what links it. Sets kolbex_twins in the
# caller to the targets made.
function(kolbex_add_twins name)
    cmake_parse_arguments(ARG "EXCLUDE_FROM_ALL" "KIND" "SOURCES;LIBS;OPTIONS" ${ARGN})
    set(targets ${name})
    if(KOLBEX_TARGET STREQUAL "host")
        list(APPEND targets ${name}_san)
    endif()
    set(exclude)
    if(ARG_EXCLUDE_FROM_ALL)
        set(exclude EXCLUDE_FROM_ALL)
    endif()
    if(ARG_KIND STREQUAL "EXECUTABLE")
        set(scope PRIVATE)
    else()
        set(scope PUBLIC)
    endif()
    foreach(target ${targets})
        if(ARG_KIND STREQUAL "EXECUTABLE")
            add_executable(${target} ${exclude} ${ARG_SOURCES})
        else()
            add_library(${target} STATIC ${exclude} ${ARG_SOURCES})
        endif()
        target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR} ${KOLBEX_GENERATED_DIR})
        target_compile_options(${target} PRIVATE ${KOLBEX_WARNINGS} ${ARG_OPTIONS})
        set(libs ${ARG_LIBS})
        if(target STREQUAL "${name}_san")
            kolbex_san_twins(libs ${ARG_LIBS})
            target_compile_options(${target} PRIVATE ${KOLBEX_SAN_FLAGS})
            target_link_options(${target} ${scope} ${KOLBEX_SAN_FLAGS})
        endif()
        target_link_libraries(${target} ${scope} ${libs})
    endforeach()
    set(kolbex_twins ${targets} PARENT_SCOPE)
endfunction()

# kolbex_add_library(name SOURCES ... LIBS ...) makes the static library `name` of the program's
# own code, compiled as the product is, and on the host its sanitizer twin, so that every unit test
# can run both ways. Sets kolbex_twins as kolbex_add_twins does.
function(kolbex_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    kolbex_add_twins(${name} KIND STATIC SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS}
        OPTIONS ${KOLBEX_FREESTANDING_FLAGS})
    set(kolbex_twins ${kolbex_twins} PARENT_SCOPE)
endfunction()

# kolbex_add_unit_test(name SOURCES ... LIBS ...) makes a GoogleTest program twice, plain and under
# the sanitizers, and registers both with CTest (labels unit and unit_san). Sets kolbex_twins as
# kolbex_add_twins does.
function(kolbex_add_unit_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    kolbex_add_twins(${name} KIND EXECUTABLE SOURCES ${ARG_SOURCES}
        LIBS ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name})
    add_test(NAME ${name}_san COMMAND ${name}_san)
    set_tests_properties(${name} PROPERTIES LABELS unit)
    set_tests_properties(${name}_san PROPERTIES LABELS unit_san)
    set(kolbex_twins ${kolbex_twins} PARENT_SCOPE)
endfunction()

# kolbex_source_paths(var target...) sets var to the full paths of the sources of the targets.
function(kolbex_source_paths var)
    set(paths)
    foreach(target ${ARGN})
        get_target_property(dir ${target} SOURCE_DIR)
        get_target_property(sources ${target} SOURCES)
        foreach(source ${sources})
            if(IS_ABSOLUTE ${source})
                list(APPEND paths ${source})
            else()
                list(APPEND paths ${dir}/${source})
            endif()
        endforeach()
    endforeach()
    set(${var} ${paths} PARENT_SCOPE)
endfunction()

# kolbex_add_library_build(name FROM lib... OPTIONS ... LIBS ...) makes the static library `name` of
# the sources of the program's libraries given, compiled as the program is with OPTIONS added: the
# same code at another optimization level, for a benchmark.
function(kolbex_add_library_build name)
    cmake_parse_arguments(ARG "" "" "FROM;OPTIONS;LIBS" ${ARGN})
    kolbex_source_paths(sources ${ARG_FROM})
    add_library(${name} STATIC ${sources})
    # Their generated sources are made by the time the libraries are.
    add_dependencies(${name} ${ARG_FROM})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${KOLBEX_GENERATED_DIR})
    target_compile_options(${name} PRIVATE ${KOLBEX_WARNINGS} ${KOLBEX_FREESTANDING_FLAGS}
        ${ARG_OPTIONS})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()
