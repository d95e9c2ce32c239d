#include "tools/mksfx/pe_image.h"

namespace {

enum : uint32_t {
    FILE_HEADER_SIZE = 20,
    SECTION_HEADER_SIZE = 40,
    PE32_MAGIC = 0x10B,
    PE32_PLUS_MAGIC = 0x20B,
    // Offsets into the optional header, the same for PE32 and PE32+.
    OPT_SIZE_OF_INITIALIZED_DATA = 8,
    OPT_ENTRY_POINT = 16,
    OPT_SECTION_ALIGNMENT = 32,
    OPT_FILE_ALIGNMENT = 36,
    OPT_SIZE_OF_IMAGE = 56,
    OPT_SIZE_OF_HEADERS = 60,
    OPT_CHECKSUM = 64,
    SCN_INITIALIZED_DATA_READ = 0x40000040,
};

bool IsPowerOfTwo(uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

} // namespace

bool ReadPeInfo(const Bytes& file, PeInfo& info, std::string& error) {
    if (file.size() < 64 || file[0] != 'M' || file[1] != 'Z') {
        error = "not a PE image (no MZ header)";
        return false;
    }
    info.ntOffset = GetU32(file, 60);
    uint64_t optional = uint64_t{info.ntOffset} + 4 + FILE_HEADER_SIZE;
    if (optional + OPT_CHECKSUM + 4 > file.size() || GetU32(file, info.ntOffset) != 0x00004550u) {
        error = "not a PE image (no PE signature)";
        return false;
    }
    uint16_t magic = GetU16(file, optional);
    if (magic != PE32_MAGIC && magic != PE32_PLUS_MAGIC) {
        error = "not a PE32 or PE32+ image";
        return false;
    }
    info.plus = magic == PE32_PLUS_MAGIC;
    info.sectionCount = GetU16(file, info.ntOffset + 6);
    uint16_t optionalSize = GetU16(file, info.ntOffset + 20);
    info.sectionTableOffset = static_cast<uint32_t>(optional + optionalSize);
    info.fileAlignment = GetU32(file, optional + OPT_FILE_ALIGNMENT);
    info.sectionAlignment = GetU32(file, optional + OPT_SECTION_ALIGNMENT);
    info.entryPoint = GetU32(file, optional + OPT_ENTRY_POINT);
    if (!IsPowerOfTwo(info.fileAlignment) || !IsPowerOfTwo(info.sectionAlignment)) {
        error = "PE alignments are not powers of two";
        return false;
    }
    uint64_t tableEnd =
        uint64_t{info.sectionTableOffset} + uint64_t{info.sectionCount} * SECTION_HEADER_SIZE;
    if (tableEnd > file.size()) {
        error = "PE section table lies beyond the end of the file";
        return false;
    }
    uint64_t end = GetU32(file, optional + OPT_SIZE_OF_IMAGE);
    for (uint32_t i = 0; i < info.sectionCount; ++i) {
        size_t header = info.sectionTableOffset + i * SECTION_HEADER_SIZE;
        uint32_t virtualSize = GetU32(file, header + 8);
        uint32_t rawSize = GetU32(file, header + 16);
        uint64_t sectionEnd =
            uint64_t{GetU32(file, header + 12)} + (virtualSize > rawSize ? virtualSize : rawSize);
        if (sectionEnd > end) {
            end = sectionEnd;
        }
    }
    end = AlignUp(end, info.sectionAlignment);
    if (end > 0xFFFFFFFFu) {
        error = "PE image is too large";
        return false;
    }
    info.nextVirtualAddress = static_cast<uint32_t>(end);
    return true;
}

uint64_t AppendedSectionOffset(const PeInfo& info, uint64_t stubSize) {
    return AlignUp(stubSize, info.fileAlignment);
}

bool AppendSection(Bytes& image, const PeInfo& info, const char* name, const Bytes& contents,
                   std::string& error) {
    size_t header = info.sectionTableOffset + uint64_t{info.sectionCount} * SECTION_HEADER_SIZE;
    uint32_t optional = info.ntOffset + 4 + FILE_HEADER_SIZE;
    uint32_t headersSize = GetU32(image, optional + OPT_SIZE_OF_HEADERS);
    uint64_t firstRaw = headersSize;
    for (uint32_t i = 0; i < info.sectionCount; ++i) {
        uint32_t raw = GetU32(image, info.sectionTableOffset + i * SECTION_HEADER_SIZE + 20);
        uint32_t rawSize = GetU32(image, info.sectionTableOffset + i * SECTION_HEADER_SIZE + 16);
        if (rawSize != 0 && raw < firstRaw) {
            firstRaw = raw;
        }
    }
    if (header + SECTION_HEADER_SIZE > firstRaw || header + SECTION_HEADER_SIZE > image.size()) {
        error = "no room for one more section header in the stub's PE headers";
        return false;
    }
    for (size_t i = 0; i < SECTION_HEADER_SIZE; ++i) {
        if (image[header + i] != 0) {
            error = "the place of a further section header in the stub is not free";
            return false;
        }
    }
    uint64_t offset = AppendedSectionOffset(info, image.size());
    uint64_t rawSize = AlignUp(contents.size(), info.fileAlignment);
    uint64_t imageSize =
        AlignUp(uint64_t{info.nextVirtualAddress} + contents.size(), info.sectionAlignment);
    if (offset + rawSize > 0xFFFFFFFFu || imageSize > 0xFFFFFFFFu) {
        error = "the image would be larger than 4 GB";
        return false;
    }
    for (size_t i = 0; i < 8 && name[i] != '\0'; ++i) {
        image[header + i] = static_cast<uint8_t>(name[i]);
    }
    SetU32(image, header + 8, static_cast<uint32_t>(contents.size()));
    SetU32(image, header + 12, info.nextVirtualAddress);
    SetU32(image, header + 16, static_cast<uint32_t>(rawSize));
    SetU32(image, header + 20, static_cast<uint32_t>(offset));
    SetU32(image, header + 36, SCN_INITIALIZED_DATA_READ);

    SetU16(image, info.ntOffset + 6, info.sectionCount + 1u);
    SetU32(image, optional + OPT_SIZE_OF_IMAGE, static_cast<uint32_t>(imageSize));
    SetU32(image, optional + OPT_SIZE_OF_INITIALIZED_DATA,
           GetU32(image, optional + OPT_SIZE_OF_INITIALIZED_DATA) + static_cast<uint32_t>(rawSize));
    // The stored checksum no longer fits the file, and the stub CRC covers this field, so no
    // checksum is given at all: the loader checks none for a program.
    SetU32(image, optional + OPT_CHECKSUM, 0);

    image.resize(offset, 0);
    image.insert(image.end(), contents.begin(), contents.end());
    image.resize(offset + rawSize, 0);
    return true;
}
