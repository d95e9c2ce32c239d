// Every program-wide record as it is when the program starts (all zero, nothing armed), for the
// test and fuzz drivers that run start-up or a run again and again in one process.
#pragma once

#include "base/bytes.h"
#include "base/extract_state.h"
#include "base/failure.h"
#include "base/io_buffers.h"
#include "base/message_table.h"
#include "base/progress_state.h"
#include "base/ui_state.h"
#include "engine/engine_start.h"
#include "platform/win32.h"

inline void ResetProgramRecords() {
    FailureJump = nullptr;
    ExtractState = ExtractStateData{};
    CipherKeys = CipherKeysData{};
    IoBuffers = IoBuffersData{};
    ProgressState = ProgressStateData{};
    UiState = UiStateData{};
}

// The buffers that the shell hands the engine before start-up: an empty title and creation text,
// a format buffer, and no message table yet.
inline void GiveShellBuffers() {
    static char customTitle[CUSTOM_TITLE_SIZE];
    static char creationText[CREATION_TEXT_SIZE];
    static char formatBuffer[FORMAT_BUFFER_SIZE];
    FillBytes(customTitle, 0, sizeof customTitle);
    FillBytes(creationText, 0, sizeof creationText);
    UiState.customTitle = customTitle;
    UiState.creationText = creationText;
    MessageTable.text = nullptr;
    MessageTable.formatBuffer = formatBuffer;
}

// Frees what start-up allocated and the engine's shutdown leaves to the shell: the unpacked
// message table and the text shown before the main dialog.
inline void FreeStartupBlocks() {
    if (MessageTable.text != nullptr) {
        GlobalFree(MessageTable.text);
        MessageTable.text = nullptr;
    }
    if (UiState.preMessage != nullptr) {
        LocalFree(UiState.preMessage);
        UiState.preMessage = nullptr;
    }
}
