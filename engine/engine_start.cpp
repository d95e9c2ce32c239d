#include "engine/engine_start.h"

#include "engine/archive_file.h"
#include "engine/block_io.h"
#include "base/bytes.h"
#include "base/crc32.h"
#include "base/extract_state.h"
#include "base/failure.h"
#include "base/message_table.h"
#include "base/records.h"
#include "engine/self_check.h"
#include "base/ui_state.h"

namespace {

enum : uint8_t {
    GUARD_FIRST = 0xDE,
    GUARD_SECOND = 0xAD,
};

bool IsFileOpen(HFILE file) {
    return file != 0 && file != HFILE_ERROR;
}

// Takes the next string of the configuration block and steps past its NUL. The block carries a NUL
// after its last byte, so a string cut by the block's end ends there, and strings missing after it
// are empty.
const char* TakeString(const char** next, const char* end) {
    const char* text = *next;
    const char* p = text;
    while (p < end && *p != '\0') {
        ++p;
    }
    *next = p < end ? p + 1 : end;
    return text;
}

// A string longer than its destination is cut to fit: the destinations are fixed blocks.
void CopyLimited(char* destination, const char* text, uint32_t limit) {
    uint32_t n = 0;
    while (n < limit && text[n] != '\0') {
        ++n;
    }
    CopyBytes(destination, text, n);
    destination[n] = '\0';
}

void TakePreMessage(const char* text) {
    UiState.preMessage = nullptr;
    if (text[0] == '\0') {
        return;
    }
    // Without the block there is simply no pre-extraction box.
    char* block = static_cast<char*>(LocalAlloc(LPTR, PRE_MESSAGE_BLOCK_SIZE));
    if (block != nullptr) {
        CopyLimited(block, text, CONFIG_PRE_MESSAGE_MAX);
        UiState.preMessage = block;
    }
}

void CheckEndRecord() {
    uint8_t signature[4];
    if (!SeekArchive(ParameterRecord.endRecordOffset) || !ReadArchiveWhole(signature, 4) ||
        CompareBytes(signature, ZipSignatures[SIG_END_RECORD], 4) != 0) {
        FailWithMessage(GetMessageText(MSG_DAMAGED));
    }
}

// Allocates the two zero-filled I/O blocks; tests nothing itself.
void AllocIoBuffers() {
    IoBuffers.inputBuffer = static_cast<uint8_t*>(LocalAlloc(LPTR, IO_BLOCK_ALLOCATION));
    IoBuffers.outputBuffer = static_cast<uint8_t*>(LocalAlloc(LPTR, IO_BLOCK_ALLOCATION));
}

// Unpacks MessageTable.packed into MessageTable.text; every failure is the header-corrupt box.
void UnpackMessageTable() {
    uint8_t* buffer = static_cast<uint8_t*>(LocalAlloc(LPTR, MESSAGE_TEXT_BLOCK_SIZE));
    if (buffer == nullptr) {
        FailHeaderCorrupt();
    }
    buffer[MESSAGE_UNPACK_LIMIT] = GUARD_FIRST;
    buffer[MESSAGE_UNPACK_LIMIT + 1] = GUARD_SECOND;

    // The limit is the block's end, so a stream that unpacks too far overwrites the guards and
    // nothing beyond them. A damaged stream shows only there or as garbled texts.
    UnpackToMemory(MessageTable.packed, MessageTable.packedLength, buffer, MESSAGE_TEXT_BLOCK_SIZE);
    if (buffer[MESSAGE_UNPACK_LIMIT] != GUARD_FIRST ||
        buffer[MESSAGE_UNPACK_LIMIT + 1] != GUARD_SECOND) {
        LocalFree(buffer);
        FailHeaderCorrupt();
    }
    IoBuffers.inputNext = nullptr;

    char* text = reinterpret_cast<char*>(buffer);
    OemToCharBuffA(text, text, MessageTable.offsets[MSG_MAIN_DIALOG]);
    // A fixed block's handle is its address.
    char* table = static_cast<char*>(GlobalAlloc(GPTR, MESSAGE_TEXT_BLOCK_SIZE));
    if (table == nullptr) {
        LocalFree(buffer);
        FailHeaderCorrupt();
    }
    CopyBytes(table, buffer, MESSAGE_TEXT_BLOCK_SIZE);
    MessageTable.text = table;
    LocalFree(buffer);
}

// Reads the configuration block, when the image has one, and hands its strings on.
void ReadConfigBlock() {
    const uint32_t configOffset = ParameterRecord.configOffset;
    const uint32_t payloadOffset = ParameterRecord.payloadOffset;
    if (configOffset == 0) {
        return;
    }
    if (configOffset > payloadOffset || payloadOffset - configOffset > CONFIG_BLOCK_MAX) {
        FailHeaderCorrupt();
    }
    const uint32_t length = payloadOffset - configOffset;
    if (ExtractState.spanned) {
        RequestDisk(1, 1);
    }
    char area[CONFIG_BLOCK_MAX + 1];
    if (!SeekArchive(configOffset) || !ReadArchiveWhole(area, length)) {
        FailHeaderCorrupt();
    }
    area[length] = '\0';

    const char* next = area;
    const char* const end = area + length;
    CopyLimited(ExtractState.targetFolder, TakeString(&next, end), CONFIG_DEFAULT_FOLDER_MAX);
    TakeString(&next, end);
    TakePreMessage(TakeString(&next, end));
    const char* title = TakeString(&next, end);
    if ((ParameterRecord.flags & SF_CUSTOM_TITLE) && UiState.customTitle != nullptr) {
        CopyLimited(UiState.customTitle, title, CONFIG_CUSTOM_TITLE_MAX);
    }
    const char* creation = TakeString(&next, end);
    if (UiState.creationText != nullptr) {
        CopyLimited(UiState.creationText, creation, CONFIG_CREATION_TEXT_MAX);
    }
}

} // namespace

void InitEngine() {
    // Start values kept out of the record's initialiser, which would put the whole record into the
    // stub's data.
    ExtractState.currentDisk = 1;
    ExtractState.overwriteNoPrompt = 1;

    AssembleSignatures();
    BuildCrcTable();
    OpenArchiveFile();
    if (ParameterRecord.stubCrc != 0) {
        CheckStubCrc(ParameterRecord.payloadOffset, ParameterRecord.stubCrc,
                     ParameterRecord.marker);
    }
    if (ParameterRecord.flags & SF_SPANNED) {
        ExtractState.spanned = 1;
    }
    if (ParameterRecord.flags & SF_SPAN_EXE) {
        ExtractState.spanExe = 1;
    }
    IoBuffers.window = static_cast<uint8_t*>(LocalAlloc(LPTR, WINDOW_ALLOCATION));
    AllocIoBuffers();
    if (IoBuffers.window == nullptr || IoBuffers.inputBuffer == nullptr ||
        IoBuffers.outputBuffer == nullptr) {
        FailHeaderCorrupt();
    }
    UnpackMessageTable();
    // Disk 1 holds the program itself, so its file is always the ".EXE" one here.
    if (ExtractState.spanned) {
        RequestDisk(1, 1);
    }
    ReadConfigBlock();
    if (!ExtractState.spanned && ParameterRecord.endRecordOffset != 0) {
        CheckEndRecord();
    }
}

void ShutdownEngine() {
    uint8_t** blocks[] = {&IoBuffers.window, &IoBuffers.inputBuffer, &IoBuffers.outputBuffer};
    for (uint8_t** block : blocks) {
        if (*block != nullptr) {
            LocalFree(*block);
            *block = nullptr;
        }
    }
    if (IsFileOpen(ExtractState.archiveFile)) {
        _lclose(ExtractState.archiveFile);
        ExtractState.archiveFile = 0;
    }
    if (ExtractState.outputFile != 0) {
        _lclose(ExtractState.outputFile);
        ExtractState.outputFile = 0;
    }
    WipeSecrets();
}
