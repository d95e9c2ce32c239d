// Every program-wide record as it is when the program starts (all zero, nothing armed), for the
// test and fuzz drivers that run start-up or a run again and again in one process.
#pragma once

#include "base/extract_state.h"
#include "base/failure.h"
#include "base/io_buffers.h"
#include "base/progress_state.h"
#include "base/ui_state.h"

inline void ResetProgramRecords() {
    FailureJump = nullptr;
    ExtractState = ExtractStateData{};
    CipherKeys = CipherKeysData{};
    IoBuffers = IoBuffersData{};
    ProgressState = ProgressStateData{};
    UiState = UiStateData{};
}
