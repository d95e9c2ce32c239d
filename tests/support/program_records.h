// Every program-wide record as it is when the program starts (all zero, nothing armed), for the
// test and fuzz drivers that run start-up or a run again and again in one process.
#pragma once

#include "base/extract_state.h"
#include "base/failure.h"
#include "base/io_buffers.h"
#include "base/message_table.h"
#include "base/progress_state.h"
#include "base/ui_state.h"
#include "platform/win32.h"

inline void ResetProgramRecords() {
    FailureJump = nullptr;
    ExtractState = ExtractStateData{};
    CipherKeys = CipherKeysData{};
    IoBuffers = IoBuffersData{};
    ProgressState = ProgressStateData{};
    UiState = UiStateData{};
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
