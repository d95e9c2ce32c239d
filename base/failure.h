// The one way the program handles a fatal failure: an error box, then a jump back to the recovery
// point in force. Points nest: start-up arms the outer one (ExtractorMain, shell/program.cpp),
// each extraction run an inner one (RunExtraction, engine/archive_walk.cpp).
//
// Who may raise a failure or unwind, and what a jump leaves behind:
//   engine/archive_file.cpp   open, disk prompts (Abort), at an open: the archive file closed or
//                             short or failed reads       none open; at a read: what its caller
//                                                         holds (a refill: as block_io below)
//   engine/archive_walk.cpp   records, names, passwords   a folder or file already made stays
//   engine/block_io.cpp       writes, abort poll          the output file open, as far as it got:
//                                                         RunExtraction closes it
//   engine/decrypt.cpp        the encryption header       nothing written for that entry
//   engine/entry_output.cpp   create, method, CRC         the file closed; a bad-CRC file stays
//   engine/output_path.cpp    drive, folders, Cancel      the levels made so far stay
//   engine/engine_start.cpp   start-up checks and blocks  blocks allocated so far: the process ends
//   engine/self_check.cpp     the stub's CRC              its copy freed before the jump
//   inflate/huff_table.cpp    no memory for a table       the block's tables freed first
//   shell/password_dialog.cpp no memory for the template  nothing held
//   shell/program.cpp         no memory for the main      nothing held: the process ends
//                             dialog's template
// A jump never crosses the system's dialog loop: there the point is marked and the process ends
// (SetFailureEndsProcess), with PROCESS_FAILED and the password wiped.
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

// The process result: a script that runs the program must tell a failed extraction from a good
// one.
enum : int {
    PROCESS_OK = 0, // no run was asked for, or the last run extracted everything
    // The program ends after a failure box, an abort or a cancel, or without the run it was
    // started for: its dialog could not be made or did not end as the program ends it, or an
    // automatic dialog ended before its Unzip came.
    PROCESS_FAILED = 1,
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
    int endsProcess;      // set while frames we must not jump across lie above the arming frame
    RecoveryPoint* outer; // the point that was in force before this one was armed
    void* handlerChain;   // 32-bit Windows: the exception-handler chain head at the arming
};

// The innermost recovery point whose arming function is still running; null before start-up arms.
extern RecoveryPoint* FailureJump;

// Arms a recovery point in its own frame, runs body(context) under it and disarms it on every way
// out, so that points nest by construction. Answers what the body answers when it returns, or the
// jump code (never 0) when a failure came back to this point; either way the point that was in
// force before is in force again. Locals of the caller that the body changes must be volatile to
// be read after a jump.
int RunUnderRecoveryPoint(int (*body)(void*), void* context);

// Marks the point in force: while on, a failure that reaches it ends the process with
// PROCESS_FAILED instead of jumping. The start-up point is marked while the system's dialog loop
// runs the main dialog, since a jump must never cross the system's own frames. Points armed later
// (a run) are not marked and keep jumping.
void SetFailureEndsProcess(int on);

[[noreturn]] void JumpToRecoveryPoint(int code);

[[noreturn]] void FailWithMessage(const char* text);
[[noreturn]] void FailHeaderCorrupt();
[[noreturn]] void FailRead(int code);
[[noreturn]] void AbortRun();
