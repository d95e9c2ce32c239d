// The program's own byte routines: plain loops that every subsystem shares.
#pragma once

#include <cstdint>

void* CopyBytes(void* destination, const void* source, uint32_t n);
// 0 when the n bytes are equal, 1 at the first difference: equality only, no order.
int CompareBytes(const void* a, const void* b, uint32_t n);
void* FillBytes(void* destination, uint32_t value, uint32_t n);
