#include "platform/host/host_internal.h"

#include <cstdlib>

namespace {

struct MemoryState {
    int allocations = 0;
    int failAllocationAt = 0;
    int live = 0;
};

MemoryState& Memory() {
    static MemoryState state;
    return state;
}

void* Allocate(UINT flags, SIZE_T bytes) {
    MemoryState& s = Memory();
    ++s.allocations;
    if (s.failAllocationAt > 0 && s.allocations == s.failAllocationAt) {
        return nullptr;
    }
    // A zero-byte request still answers a distinct block, as the platform does.
    void* block = (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes ? bytes : 1)
                                          : std::malloc(bytes ? bytes : 1);
    if (block != nullptr) {
        ++s.live;
    }
    return block;
}

void* Release(void* block) {
    if (block != nullptr) {
        --Memory().live;
        std::free(block);
    }
    return nullptr;
}

} // namespace

void HostResetMemory() {
    // Live blocks stay counted: a test that leaks should still see them.
    int live = Memory().live;
    Memory() = MemoryState();
    Memory().live = live;
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    return Allocate(flags, bytes);
}
HLOCAL LocalFree(HLOCAL memory) {
    return Release(memory);
}
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    return Allocate(flags, bytes);
}
HGLOBAL GlobalFree(HGLOBAL memory) {
    return Release(memory);
}
LPVOID GlobalLock(HGLOBAL memory) {
    return memory;
}
BOOL GlobalUnlock(HGLOBAL memory) {
    (void)memory;
    return FALSE;
}
// GlobalLock answers the handle itself, so the block's address is its handle.
HGLOBAL GlobalHandle(LPCVOID block) {
    return const_cast<LPVOID>(block);
}

void HostFailAllocationAt(int nth) {
    MemoryState& s = Memory();
    s.failAllocationAt = nth > 0 ? s.allocations + nth : 0;
}
int HostAllocationCount() {
    return Memory().allocations;
}
int HostLiveAllocations() {
    return Memory().live;
}
