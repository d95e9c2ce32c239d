#include "base/failure.h"

#include "base/bytes.h"
#include "base/extract_state.h"
#include "base/message_table.h"
#include "base/ui_state.h"

RecoveryPoint* FailureJump = nullptr;

namespace {

// Shown when the message table is not there to be read: before it is unpacked, or when unpacking
// it failed. So it lives here, plain.
const char kHeaderCorruptText[] =
    "Kolbex Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error";

#if defined(__i386__) && defined(_WIN32)
// The system's handlers of the frames a jump abandons stay in the chain unless the head is put
// back as it was at the arming.
void* ReadHandlerChain() {
    void* head;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}

void WriteHandlerChain(void* head) {
    __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}
#else
void* ReadHandlerChain() {
    return nullptr;
}

void WriteHandlerChain(void*) {}
#endif

} // namespace

// Kept out of line: the context saved here must belong to a frame that outlives the body.
__attribute__((noinline)) int RunUnderRecoveryPoint(int (*body)(void*), void* context) {
    RecoveryPoint point;
    point.code = 0;
    point.endsProcess = 0;
    point.outer = FailureJump;
    point.handlerChain = ReadHandlerChain();
    FailureJump = &point;
    int result;
    if (KOLBEX_SAVE_CONTEXT(point.context) == 0) {
        result = body(context);
    } else {
        result = point.code;
    }
    FailureJump = point.outer;
    return result;
}

void SetFailureEndsProcess(int on) {
    if (FailureJump != nullptr) {
        FailureJump->endsProcess = on;
    }
}

void JumpToRecoveryPoint(int code) {
    RecoveryPoint* point = FailureJump;
    // Nothing is armed only if a failure comes before start-up armed its point; a marked point
    // lies below the system's dialog loop. Either way the program can only end, and it ends
    // after a failure, an abort or a cancel.
    if (point == nullptr || point->endsProcess) {
        WipeSecrets();
        ExitProcess(PROCESS_FAILED);
    }
    point->code = code;
    WriteHandlerChain(point->handlerChain);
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
