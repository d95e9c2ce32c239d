// Forced in front of every source of the benchmark's product build. The product is a 32-bit
// program, and its decoder has no wide loop for 64-bit registers; compiled natively the same
// sources would see 64-bit pointers and take that loop. Here they see the 32-bit limit instead, so
// the native figures are those of the code that ships.
#pragma once

#include <cstdint>

#undef UINTPTR_MAX
#define UINTPTR_MAX 0xFFFFFFFFu
