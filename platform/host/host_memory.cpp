#include "platform/host/host_control.h"
#include "platform/host/host_state.h"

#include <cstdlib>

namespace {

void* Allocate(UINT flags, SIZE_T bytes) {
    HostState& s = TheHost();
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
        --TheHost().live;
        std::free(block);
    }
    return nullptr;
}

} // namespace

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

void HostFailAllocationAt(int nth) {
    HostState& s = TheHost();
    s.failAllocationAt = nth > 0 ? s.allocations + nth : 0;
}
int HostAllocationCount() {
    return TheHost().allocations;
}
int HostLiveAllocations() {
    return TheHost().live;
}
