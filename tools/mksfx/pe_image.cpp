/*
 * Checks that a stub is a PE32 or PE32+ image and reads what the tool needs from its headers. It
 * checks the MZ and PE signatures, then the optional header's magic. It then reads the entry
 * point, the CheckSum field's offset and the image size. Last, it checks that the section table
 * and every section's raw data lie inside the file.
 */
#include "tools/mksfx/pe_image.h"

namespace {

enum : uint32_t {
    FILE_HEADER_SIZE = 20,
    SECTION_HEADER_SIZE = 40,
    PE32_MAGIC = 0x10B,
    PE32_PLUS_MAGIC = 0x20B,
    // Offsets into the optional header, the same for PE32 and PE32+.
    OPT_ENTRY_POINT = 16,
    OPT_SIZE_OF_IMAGE = 56,
    OPT_CHECKSUM = 64,
};

} // namespace

bool ReadPeInfo(ByteView file, PeInfo& info, std::string& error) {
    if (file.size < 64 || file.data[0] != 'M' || file.data[1] != 'Z') {
        error = "not a PE image (no MZ header)";
        return false;
    }
    info.ntOffset = GetU32(file, 60);
    // The optional header follows the 4-byte signature and the 20-byte file header.
    uint64_t optional = uint64_t{info.ntOffset} + 4 + FILE_HEADER_SIZE;
    // This one bound also covers the magic, the entry point and the image size, all of which lie
    // before the end of CheckSum.
    if (optional + OPT_CHECKSUM + 4 > file.size || GetU32(file, info.ntOffset) != 0x00004550u) {
        error = "not a PE image (no PE signature)";
        return false;
    }
    uint16_t magic = GetU16(file, optional);
    if (magic != PE32_MAGIC && magic != PE32_PLUS_MAGIC) {
        error = "not a PE32 or PE32+ image";
        return false;
    }
    info.plus = magic == PE32_PLUS_MAGIC;
    info.entryPoint = GetU32(file, optional + OPT_ENTRY_POINT);
    info.checksumOffset = static_cast<uint32_t>(optional + OPT_CHECKSUM);
    info.sizeOfImage = GetU32(file, optional + OPT_SIZE_OF_IMAGE);
    // The file header holds NumberOfSections at its byte 2 and SizeOfOptionalHeader at its byte
    // 16, both counted from the start of the signature.
    uint16_t sectionCount = GetU16(file, info.ntOffset + 6);
    uint64_t table = optional + GetU16(file, info.ntOffset + 20);
    if (table + uint64_t{sectionCount} * SECTION_HEADER_SIZE > file.size) {
        error = "PE section table lies beyond the end of the file";
        return false;
    }
    for (uint32_t i = 0; i < sectionCount; ++i) {
        uint64_t header = table + i * SECTION_HEADER_SIZE;
        // PointerToRawData plus SizeOfRawData, summed in 64 bits so that it cannot wrap. A section
        // with no raw data has nothing in the file and is not checked.
        uint64_t end = uint64_t{GetU32(file, header + 20)} + GetU32(file, header + 16);
        if (GetU32(file, header + 16) != 0 && end > file.size) {
            error = "PE section " + std::to_string(i + 1) + " runs past the end of the file";
            return false;
        }
    }
    return true;
}
