#include "tools/mksfx/image_writer.h"

#include "engine/records.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>

const char kSectionName[9] = "_kolbex_";

namespace {

const uint8_t kMarker[8] = {'J', 'Q', 'X', 0x01, 's', 'f', 'x', 0x02};

enum : uint32_t {
    SECTION_TABLE_AFTER_LFANEW = 248, // the stub's own idea of where the section table starts
    RECORD_STUB_CRC = offsetof(ParameterRecordData, stubCrc),
};

size_t FindMarker(const Bytes& b, size_t limit) {
    const uint8_t* end = b.data() + std::min(limit, b.size());
    const uint8_t* found = std::search(b.data(), end, kMarker, kMarker + 8);
    return found == end ? static_cast<size_t>(-1) : static_cast<size_t>(found - b.data());
}

bool HasSection(const Bytes& b, const PeInfo& pe, const char* name) {
    for (uint32_t i = 0; i < pe.sectionCount; ++i) {
        const uint8_t* header = b.data() + pe.sectionTableOffset + i * 40u;
        if (std::equal(header, header + 8, reinterpret_cast<const uint8_t*>(name))) {
            return true;
        }
    }
    return false;
}

bool AddText(Bytes& block, const std::string& text, size_t limit, const char* option,
             std::string& error) {
    if (text.size() > limit) {
        error = std::string(option) + " is longer than " + std::to_string(limit) + " characters";
        return false;
    }
    block.insert(block.end(), text.begin(), text.end());
    block.push_back(0);
    return true;
}

} // namespace

bool LoadStub(const std::string& path, StubFile& stub, std::string& error) {
    if (!ReadWholeFile(path, stub.bytes, error)) {
        return false;
    }
    if (!ReadPeInfo(stub.bytes, stub.pe, error)) {
        error = path + ": " + error;
        return false;
    }
    stub.recordOffset = FindMarker(stub.bytes, stub.bytes.size());
    if (stub.recordOffset == static_cast<size_t>(-1) ||
        stub.recordOffset + sizeof(ParameterRecordData) > stub.bytes.size()) {
        error = path + ": not a stub: no parameter record";
        return false;
    }
    if (HasSection(stub.bytes, stub.pe, kSectionName)) {
        error = path + ": already carries an archive (it has a _kolbex_ section)";
        return false;
    }
    return true;
}

bool MakeConfigBlock(const ImageTexts& texts, Bytes& block, std::string& error) {
    block.clear();
    if (!AddText(block, texts.folder, CONFIG_DEFAULT_FOLDER_MAX, "--folder", error) ||
        !AddText(block, "", 0, "", error) ||
        !AddText(block, texts.message, CONFIG_PRE_MESSAGE_MAX, "--message", error) ||
        !AddText(block, texts.title, CONFIG_CUSTOM_TITLE_MAX, "--title", error) ||
        !AddText(block, texts.creation, CONFIG_CREATION_TEXT_MAX, "--creation", error)) {
        return false;
    }
    if (block.size() > CONFIG_BLOCK_MAX) {
        error = "the texts together take " + std::to_string(block.size()) +
                " bytes; the stub reads at most " + std::to_string(CONFIG_BLOCK_MAX);
        return false;
    }
    return true;
}

uint64_t ImagePayloadOffset(const StubFile& stub, size_t configSize, uint32_t padding) {
    return AppendedSectionOffset(stub.pe, stub.bytes.size()) + padding + configSize;
}

bool ComputeStubCrc(const Bytes& image, uint32_t payloadOffset, bool afterHeaders, uint32_t& crc) {
    if (payloadOffset > image.size()) {
        return false;
    }
    Bytes copy(image.begin(), image.begin() + payloadOffset);
    size_t record = FindMarker(copy, copy.size());
    if (record == static_cast<size_t>(-1)) {
        return false;
    }
    SetU32(copy, record + RECORD_STUB_CRC, 0);
    uint64_t start = 0;
    if (afterHeaders) {
        if (copy.size() < 64) {
            return false;
        }
        start = uint64_t{GetU32(copy, 60)} + SECTION_TABLE_AFTER_LFANEW;
        if (start > copy.size()) {
            return false;
        }
    }
    uLong value = crc32(0L, Z_NULL, 0);
    value = crc32_z(value, copy.data() + start, copy.size() - start);
    crc = static_cast<uint32_t>(value);
    return true;
}

bool BuildImage(const StubFile& stub, const Bytes& config, uint32_t padding, const Bytes& payload,
                const RecordValues& values, Bytes& image, std::string& error) {
    uint64_t configOffset = AppendedSectionOffset(stub.pe, stub.bytes.size()) + padding;
    uint64_t payloadOffset = configOffset + config.size();
    if (payloadOffset + payload.size() > 0xFFFFFFFFu) {
        error = "the image would be larger than 4 GB";
        return false;
    }
    image = stub.bytes;
    size_t r = stub.recordOffset;
    SetU32(image, r + offsetof(ParameterRecordData, stubCrc), 0);
    SetU32(image, r + offsetof(ParameterRecordData, payloadOffset),
           static_cast<uint32_t>(payloadOffset));
    SetU32(image, r + offsetof(ParameterRecordData, configOffset),
           static_cast<uint32_t>(configOffset));
    SetU32(image, r + offsetof(ParameterRecordData, endRecordOffset),
           values.endRecordAt < 0
               ? 0
               : static_cast<uint32_t>(payloadOffset + static_cast<uint64_t>(values.endRecordAt)));
    SetU32(image, r + offsetof(ParameterRecordData, totalUncompressed), values.totalUncompressed);
    SetU32(image, r + offsetof(ParameterRecordData, flags),
           values.flags | SF_RESERVED_BIT3 | SF_RESERVED_BIT5);
    std::fill(image.begin() + static_cast<ptrdiff_t>(r + offsetof(ParameterRecordData, reserved1)),
              image.begin() +
                  static_cast<ptrdiff_t>(r + offsetof(ParameterRecordData, reserved1) + 10),
              0);
    SetU16(image, r + offsetof(ParameterRecordData, completeMark), 1);
    SetU16(image, r + offsetof(ParameterRecordData, reserved2), 0);
    std::fill(image.begin() + static_cast<ptrdiff_t>(r + offsetof(ParameterRecordData, reserved3)),
              image.begin() +
                  static_cast<ptrdiff_t>(r + offsetof(ParameterRecordData, reserved3) + 8),
              0);
    SetU32(image, r + offsetof(ParameterRecordData, entryPointRva), stub.pe.entryPoint);

    Bytes contents(padding, 0);
    contents.insert(contents.end(), config.begin(), config.end());
    contents.insert(contents.end(), payload.begin(), payload.end());
    if (!AppendSection(image, stub.pe, kSectionName, contents, error)) {
        return false;
    }
    uint32_t crc;
    if (!ComputeStubCrc(image, static_cast<uint32_t>(payloadOffset),
                        (values.flags & SF_CRC_AFTER_HEADERS) != 0, crc)) {
        error = "the stub's headers do not allow the CRC after the headers";
        return false;
    }
    SetU32(image, r + offsetof(ParameterRecordData, stubCrc), crc);
    return true;
}
