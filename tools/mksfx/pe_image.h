// The PE headers of a stub as far as the tool needs them: where a section header can go, the
// alignments, the entry point, and adding the one section that carries the payload.
#pragma once

#include "tools/mksfx/byte_buffer.h"

struct PeInfo {
    uint32_t ntOffset; // e_lfanew
    bool plus;         // PE32+
    uint16_t sectionCount;
    uint32_t sectionTableOffset; // from the optional header's own size, as the loader finds it
    uint32_t fileAlignment;
    uint32_t sectionAlignment;
    uint32_t entryPoint;
    uint32_t nextVirtualAddress; // where an appended section begins in memory
};

bool ReadPeInfo(const Bytes& file, PeInfo& info, std::string& error);

// File offset at which an appended section's data begins for a stub of `stubSize` bytes.
uint64_t AppendedSectionOffset(const PeInfo& info, uint64_t stubSize);

// Appends a section named `name` (8 characters) holding `contents` to `image`, which holds the
// stub and nothing after it: pads the stub to the file alignment, writes the section header and
// updates the section count, the image size and the initialised-data size. The file ends at the
// aligned end of the section.
bool AppendSection(Bytes& image, const PeInfo& info, const char* name, const Bytes& contents,
                   std::string& error);
