// The image checks itself against what the creating tool wrote into the parameter record: the
// CRC-32 of the stub part and the PE entry point.
#pragma once

#include <cstdint>

enum : uint32_t {
    PE_DOS_HEADER_SIZE = 64,
    PE_NT_HEADERS_SIZE = 248, // signature, file header and a PE32 optional header
    PE_LFANEW_OFFSET = 60,
    PE_ENTRY_POINT_OFFSET = 40, // into the NT headers
    PARAMETER_MARKER_SIZE = 8,
};

// Hashes the first `length` bytes of ExtractState.archiveFile (from the section table onwards
// under SF_CRC_AFTER_HEADERS), with the stubCrc field of the first copy of `marker` counted as
// zero. Returns only when the result equals `expected`; every failure is the header-corrupt box.
void CheckStubCrc(uint32_t length, uint32_t expected, const uint8_t* marker);

// 1 when the entry point in the program file's PE headers equals ParameterRecord.entryPointRva;
// 0 when it differs or the headers cannot be read. Shows nothing.
int CheckEntryPoint();

// e_lfanew + 248 of an image whose first bytes are in memory.
uint32_t GetSectionTableOffset(const uint8_t* image);
