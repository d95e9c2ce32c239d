// The one way the program handles a fatal failure: an error box, then a jump back to the recovery
// point in force. Points nest: start-up arms the outer one, each extraction run an inner one.
#pragma once

#include "platform/win32.h"

#include <cstdint>

#if defined(_WIN32)
// GCC's own pair needs no run-time library; the code travels beside the context.
typedef void* JumpContext[5];
#define KOLBEX_SAVE_CONTEXT(context) __builtin_setjmp(context)
#define KOLBEX_RESUME_CONTEXT(context) __builtin_longjmp(context, 1)
#else
#include <setjmp.h>
typedef jmp_buf JumpContext;
#define KOLBEX_SAVE_CONTEXT(context) setjmp(context)
#define KOLBEX_RESUME_CONTEXT(context) longjmp(context, 1)
#endif

enum : int {
    JUMP_CANCEL = 1,
    JUMP_ABORT = 2,
};

// Which read failed, shown after the read-error text.
enum : int {
    RDERR_NAME = 1,
    RDERR_DATA = 2,
    RDERR_LOCAL_NEXT_DISK = 3,
    RDERR_LOCAL_HEADER = 4,
    RDERR_CENTRAL_HEADER = 6,
    RDERR_END_RECORD = 7,
    RDERR_SIGNATURE_NEXT_DISK = 8,
    RDERR_SIGNATURE = 9,
    RDERR_CRYPT_HEADER = 14,
};

struct RecoveryPoint {
    JumpContext context;
    int code;             // 0 while armed; the jump code once a failure came back here
    RecoveryPoint* outer; // the point that was in force before this one was armed
};

// The innermost recovery point whose arming function is still running; null before start-up arms.
extern RecoveryPoint* FailureJump;

void PushRecoveryPoint(RecoveryPoint* point);
// The arming function calls this on every way out, so that the outer point is in force again.
void DisarmRecoveryPoint(RecoveryPoint* point);
[[noreturn]] void JumpToRecoveryPoint(int code);

// Arms `point` in the calling function. Execution goes on with point.code 0; when a failure later
// unwinds here, execution resumes after this statement with point.code set to the jump code.
// Locals that change between the arming and a jump must be volatile to be read afterwards.
#define ARM_RECOVERY_POINT(point)                                                                  \
    do {                                                                                           \
        PushRecoveryPoint(&(point));                                                               \
        (void)KOLBEX_SAVE_CONTEXT((point).context);                                                \
    } while (0)

[[noreturn]] void FailWithMessage(const char* text);
[[noreturn]] void FailHeaderCorrupt();
[[noreturn]] void FailRead(int code);
[[noreturn]] void AbortRun();
int AskOkCancel(const char* text);
void ChangeCursor(HCURSOR cursor);
