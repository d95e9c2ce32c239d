# The cross builds and the fuzz build, driven from the host build as external projects of the
# same source tree. Each gets the folder of the packed resources that the host build made.
include(ExternalProject)

set(kolbex_sub_args
    -G Ninja
    -DCMAKE_BUILD_TYPE=MinSizeRel
    -DKOLBEX_GENERATED_DIR=${KOLBEX_GENERATED_DIR})

foreach(arch i686 x86_64)
    if(arch STREQUAL "i686")
        set(sub stub32)
    else()
        set(sub stub64)
    endif()
    ExternalProject_Add(${sub}
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${PROJECT_BINARY_DIR}/${sub}
        CMAKE_ARGS ${kolbex_sub_args}
            -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchain-${arch}-w64-mingw32.cmake
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON
        DEPENDS kolbex_resources)
endforeach()

ExternalProject_Add(fuzzbuild
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${PROJECT_BINARY_DIR}/fuzz
    CMAKE_ARGS ${kolbex_sub_args}
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
        -DKOLBEX_TARGET=fuzz
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    DEPENDS kolbex_resources)

set(KOLBEX_STUB32_DIR ${PROJECT_BINARY_DIR}/stub32)
set(KOLBEX_STUB64_DIR ${PROJECT_BINARY_DIR}/stub64)
set(KOLBEX_FUZZ_DIR ${PROJECT_BINARY_DIR}/fuzz)

# Tests that run what the sub-builds made are declared by the folders that own them.
include(${PROJECT_SOURCE_DIR}/tests/stub/register.cmake)
include(${PROJECT_SOURCE_DIR}/tests/wine/register.cmake)
include(${PROJECT_SOURCE_DIR}/fuzz/register.cmake)
