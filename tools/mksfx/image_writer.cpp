/*
 * Builds a self-extracting image from a loaded stub, a configuration block and a ZIP payload.
 * LoadStub reads the stub and finds its unfilled parameter record by the marker, and
 * MakeConfigBlock packs the texts. WriteImage lays out the payload and writes a zeroed head as
 * long as the payload's offset, then the payload. It then writes the head that BuildImageHead
 * fills and seals with the payload's sum over the zeroed one. For a device or a pipe, the sum
 * comes from a pass that writes nothing, so the head can go first.
 */
#include "tools/mksfx/image_writer.h"

#include "base/records.h"
#include "tools/mksfx/files.h"
#include "tools/mksfx/pe_checksum.h"

#include <algorithm>
#include <cstddef>

namespace {

const uint8_t kMarker[8] = {'J', 'Q', 'X', 0x01, 's', 'f', 'x', 0x02};

enum : uint32_t {
    SECTION_TABLE_AFTER_LFANEW = 248, // the stub's own idea of where the section table starts
};

// Answers the offset of the first copy of kMarker, or size_t(-1) when there is none; LoadStub also
// checks that a whole record fits after it.
size_t FindMarker(const Bytes& b) {
    auto found = std::search(b.begin(), b.end(), kMarker, kMarker + 8);
    return found == b.end() ? static_cast<size_t>(-1) : static_cast<size_t>(found - b.begin());
}

// Each text adds its terminating zero as well, so a text of `limit` characters takes limit + 1
// bytes. On refusal the block is left unchanged.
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

// Offsets are stored as 32 bits; BuildImageHead refuses an image past 4 GB before calling this, so
// none is cut short.
void FillRecord(Bytes& image, size_t r, uint64_t payloadOffset, uint64_t configOffset,
                const RecordValues& values, uint32_t entryPoint) {
    auto at = [r](size_t field) { return r + field; };
    SetU32(image, at(offsetof(ParameterRecordData, payloadOffset)),
           static_cast<uint32_t>(payloadOffset));
    SetU32(image, at(offsetof(ParameterRecordData, configOffset)),
           static_cast<uint32_t>(configOffset));
    // Stored as an image offset: an endRecordAt of 300 in a payload at 1022 gives 1322, and a
    // negative value stores 0.
    SetU32(image, at(offsetof(ParameterRecordData, endRecordOffset)),
           values.endRecordAt < 0
               ? 0
               : static_cast<uint32_t>(payloadOffset + static_cast<uint64_t>(values.endRecordAt)));
    SetU32(image, at(offsetof(ParameterRecordData, totalUncompressed)), values.totalUncompressed);
    SetU32(image, at(offsetof(ParameterRecordData, flags)),
           values.flags | SF_RESERVED_BIT3 | SF_RESERVED_BIT5);
    std::fill_n(image.begin() +
                    static_cast<ptrdiff_t>(at(offsetof(ParameterRecordData, reserved1))),
                10, 0);
    SetU16(image, at(offsetof(ParameterRecordData, completeMark)), 1);
    std::fill_n(
        image.begin() + static_cast<ptrdiff_t>(at(offsetof(ParameterRecordData, reserved3))), 8, 0);
    SetU32(image, at(offsetof(ParameterRecordData, entryPointRva)), entryPoint);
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
    stub.recordOffset = FindMarker(stub.bytes);
    if (stub.recordOffset == static_cast<size_t>(-1) ||
        stub.recordOffset + sizeof(ParameterRecordData) > stub.bytes.size()) {
        error = path + ": not a stub: no parameter record";
        return false;
    }
    // A stub as built has 0 here; FillRecord sets it to 1, so an image made by this tool is
    // refused as a stub.
    if (GetU16(stub.bytes, stub.recordOffset + offsetof(ParameterRecordData, completeMark)) != 0) {
        error = path + ": already a self-extracting image; give the stub as built";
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
                " bytes; the program reads at most " + std::to_string(CONFIG_BLOCK_MAX);
        return false;
    }
    return true;
}

uint64_t ImagePayloadOffset(const StubFile& stub, size_t configSize, uint64_t payloadSize) {
    uint64_t unpadded = stub.bytes.size() + configSize;
    // For example, a 1000-byte stub and a 21-byte block give 1021; with a 500-byte payload the
    // sum, 1521, is odd, so the payload starts at 1022 and the image is 1522 bytes.
    return unpadded + ((unpadded + payloadSize) & 1);
}

bool BuildImageHead(const StubFile& stub, const Bytes& config, const RecordValues& values,
                    uint64_t payloadSize, uint64_t payloadSum, Bytes& head, std::string& error) {
    uint64_t payloadOffset = ImagePayloadOffset(stub, config.size(), payloadSize);
    uint64_t configOffset = payloadOffset - config.size();
    if (payloadOffset + payloadSize > 0xFFFFFFFFu) {
        error = "the image would be larger than 4 GB";
        return false;
    }
    head = stub.bytes;
    FillRecord(head, stub.recordOffset, payloadOffset, configOffset, values, stub.pe.entryPoint);
    // This pads the stub with one zero byte when the image needs padding: in the example, 1000
    // bytes become 1001, and the block fills 1001 to 1022, so head.size() equals payloadOffset.
    head.resize(configOffset, 0);
    head.insert(head.end(), config.begin(), config.end());
    uint64_t crcStart = 0;
    if ((values.flags & SF_CRC_AFTER_HEADERS) != 0) {
        // The CRC then starts 248 bytes after the stub's NT header offset, and it must not start
        // past the head.
        crcStart = uint64_t{stub.pe.ntOffset} + SECTION_TABLE_AFTER_LFANEW;
        if (crcStart > payloadOffset) {
            error = "the stub's headers do not allow the CRC after the headers";
            return false;
        }
    }
    HeadSeal seal = {stub.pe.checksumOffset,
                     stub.recordOffset + offsetof(ParameterRecordData, stubCrc),
                     stub.recordOffset + offsetof(ParameterRecordData, reserved2), crcStart};
    if (!SealImageHead(head, seal, payloadSize, payloadSum)) {
        error = "no PE checksum agrees with the stub's CRC";
        return false;
    }
    return true;
}

bool WriteImage(const StubFile& stub, const Bytes& config, const ZipArchive& archive,
                const InputFile& source, uint32_t flags, const std::string& path,
                std::string& error) {
    // The payload's size does not depend on where it begins, its place does on its size.
    PayloadLayout layout;
    // Laid out at 0 only to learn layout.end, the payload's size, which fixes payloadOffset.
    if (!LayOutPayload(archive, 0, layout, error)) {
        return false;
    }
    uint64_t payloadOffset = ImagePayloadOffset(stub, config.size(), layout.end);
    OutputFile out;
    // Laid out again at its real place. BeginOutput runs only after both layouts succeed, so an
    // archive that cannot be laid out opens no output.
    if (!LayOutPayload(archive, payloadOffset, layout, error) || !BeginOutput(path, out, error)) {
        return false;
    }
    // The head is sealed with the payload's sum, taken while the payload is written: a stand-in of
    // its size goes first and the head over it last. A device or a pipe takes its bytes once and
    // in order, so for it the sum is taken in a pass that writes nothing, and the head goes first.
    Bytes head(payloadOffset, 0);
    // endRecordAt stays relative to the payload; FillRecord adds payloadOffset back.
    RecordValues values = {static_cast<int64_t>(layout.endRecordOffset - payloadOffset),
                           archive.totalUncompressed, flags};
    bool ok;
    if (out.direct) {
        // The sum pass starts at payloadOffset, so each byte is summed at its place in the image,
        // and `written` ends at payloadOffset plus the payload's size.
        OutputFile sum = SumOnlyOutput(payloadOffset);
        ok = WritePayload(archive, layout, source, sum, error) &&
             BuildImageHead(stub, config, values, sum.written - payloadOffset, sum.wordSum, head,
                            error) &&
             WriteOutput(out, head, error) && WritePayload(archive, layout, source, out, error);
    } else {
        // BuildImageHead replaces the zeroed head with the real one, which WriteOutputAt writes
        // over the placeholder at 0.
        ok = WriteOutput(out, head, error) && WritePayload(archive, layout, source, out, error) &&
             BuildImageHead(stub, config, values, out.written - payloadOffset, out.wordSum, head,
                            error) &&
             WriteOutputAt(out, 0, head, error);
    }
    // A failure at any step, in either order, abandons the output; only a whole image reaches
    // FinishOutput.
    if (!ok) {
        AbandonOutput(out);
        return false;
    }
    return FinishOutput(out, error);
}
