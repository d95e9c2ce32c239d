// The PE headers of a stub as far as the tool needs them: the entry point, where the checksum and
// the section table lie, and that every section's data lies within the file, so that what is
// appended after the file's end is never part of a section and the loader never maps it.
#pragma once

#include "tools/mksfx/byte_buffer.h"

struct PeInfo {
    uint32_t ntOffset; // e_lfanew
    bool plus;         // PE32+
    uint32_t entryPoint;
    uint32_t checksumOffset; // file offset of the optional header's CheckSum field
    uint32_t sizeOfImage;
};

bool ReadPeInfo(ByteView file, PeInfo& info, std::string& error);
