#include "engine/failure.h"

#include "engine/bytes.h"
#include "engine/extract_state.h"
#include "engine/message_table.h"
#include "engine/ui_state.h"

RecoveryPoint* FailureJump = nullptr;

namespace {

// Shown when the message table is not there to be read: before it is unpacked, or when unpacking
// it failed. So it lives here, plain.
const char kHeaderCorruptText[] =
    "Kolbex Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error";

} // namespace

void PushRecoveryPoint(RecoveryPoint* point) {
    point->code = 0;
    point->outer = FailureJump;
    FailureJump = point;
}

void DisarmRecoveryPoint(RecoveryPoint* point) {
    if (FailureJump == point) {
        FailureJump = point->outer;
    }
}

void JumpToRecoveryPoint(int code) {
    RecoveryPoint* point = FailureJump;
    if (point == nullptr) {
        // Nothing is armed only if a failure comes before start-up armed its point; the program
        // can then only end, with its one result.
        ExitProcess(0);
    }
    point->code = code;
    KOLBEX_RESUME_CONTEXT(point->context);
}

void FailWithMessage(const char* text) {
    MessageBoxA(UiState.mainDialog, text, APP_CAPTION, MB_ICONERROR);
    JumpToRecoveryPoint(JUMP_ABORT);
}

void FailHeaderCorrupt() {
    FailWithMessage(kHeaderCorruptText);
}

void FailRead(int code) {
    char step[16];
    wsprintfA(step, " <%d>", code);
    char* buffer = MessageTable.formatBuffer;
    int length = wsprintfA(buffer, GetMessageText(MSG_READ_ERROR), ExtractState.programPath);
    CopyBytes(buffer + length, step, static_cast<uint32_t>(lstrlenA(step) + 1));
    FailWithMessage(buffer);
}

void AbortRun() {
    JumpToRecoveryPoint(JUMP_ABORT);
}

int AskOkCancel(const char* text) {
    return MessageBoxA(UiState.mainDialog, text, APP_CAPTION, MB_OKCANCEL) == IDOK ? 1 : 0;
}

void ChangeCursor(HCURSOR cursor) {
    SetCursor(cursor);
}
