#include "engine/self_check.h"

#include "base/bytes.h"
#include "base/crc32.h"
#include "base/extract_state.h"
#include "base/failure.h"
#include "base/records.h"
#include "engine/archive_file.h"
#include "platform/win32.h"

namespace {

uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The copy goes before the box, so that nothing of the check outlives it.
[[noreturn]] void FailStubCheck(HGLOBAL block) {
    GlobalUnlock(block);
    GlobalFree(block);
    FailHeaderCorrupt();
}

// The first place of the marker in the copy, or -1. A record that ends exactly at the end of the
// stub part still counts.
int32_t FindMarker(const uint8_t* copy, uint32_t length, const uint8_t* marker) {
    if (length < PARAMETER_MARKER_SIZE) {
        return -1;
    }
    for (uint32_t at = 0; at <= length - PARAMETER_MARKER_SIZE; ++at) {
        if (copy[at] == marker[0] && CompareBytes(copy + at, marker, PARAMETER_MARKER_SIZE) == 0) {
            return static_cast<int32_t>(at);
        }
    }
    return -1;
}

} // namespace

uint32_t GetSectionTableOffset(const uint8_t* image) {
    return ReadU32(image + PE_LFANEW_OFFSET) + PE_NT_HEADERS_SIZE;
}

void CheckStubCrc(uint32_t length, uint32_t expected, const uint8_t* marker) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, length);
    uint8_t* copy = block != nullptr ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr;
    if (copy == nullptr) {
        if (block != nullptr) {
            GlobalFree(block);
        }
        FailHeaderCorrupt();
    }
    if (length == 0 || !SeekArchive(0) || !ReadArchiveWhole(copy, length)) {
        FailStubCheck(block);
    }
    int32_t record = FindMarker(copy, length, marker);
    if (record < 0) {
        FailStubCheck(block);
    }
    // A record whose marker ends the stub part has its CRC field beyond the copy: only what lies
    // inside is counted as zero, and nothing is written past the block.
    uint32_t field = static_cast<uint32_t>(record) + PARAMETER_MARKER_SIZE;
    uint32_t inside = length - field < 4u ? length - field : 4u;
    FillBytes(copy + field, 0, inside);

    uint32_t start = 0;
    if (ParameterRecord.flags & SF_CRC_AFTER_HEADERS) {
        if (length < PE_DOS_HEADER_SIZE) {
            FailStubCheck(block);
        }
        start = GetSectionTableOffset(copy);
        // A huge e_lfanew wraps the sum below the headers' own size.
        if (start < PE_NT_HEADERS_SIZE || start > length) {
            FailStubCheck(block);
        }
    }
    CrcState.value = 0xFFFFFFFFu;
    UpdateCrc(copy + start, length - start);
    CrcState.value = ~CrcState.value;
    if (CrcState.value != expected) {
        FailStubCheck(block);
    }
    GlobalUnlock(block);
    GlobalFree(block);
}

int CheckEntryPoint() {
    uint8_t* headers = static_cast<uint8_t*>(LocalAlloc(LMEM_FIXED, PE_NT_HEADERS_SIZE));
    if (headers == nullptr) {
        return 0;
    }
    int matches = 0;
    HFILE file = _lopen(ExtractState.programPath, OF_READ | OF_SHARE_DENY_NONE);
    if (file != HFILE_ERROR) {
        if (_lread(file, headers, PE_DOS_HEADER_SIZE) == PE_DOS_HEADER_SIZE) {
            uint32_t ntOffset = ReadU32(headers + PE_LFANEW_OFFSET);
            // Past 2 GB the seek's signed answer could pass for the offset itself.
            if (ntOffset <= 0x7FFFFFFFu &&
                _llseek(file, static_cast<LONG>(ntOffset), FILE_BEGIN) ==
                    static_cast<LONG>(ntOffset) &&
                _lread(file, headers, PE_NT_HEADERS_SIZE) == PE_NT_HEADERS_SIZE) {
                matches = ReadU32(headers + PE_ENTRY_POINT_OFFSET) == ParameterRecord.entryPointRva;
            }
        }
        _lclose(file);
    }
    LocalFree(headers);
    return matches;
}
