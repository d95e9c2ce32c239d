// Runs the engine's failure report and abort question on the real platform, where the box is a
// real modal loop and the jump back crosses it, and tells on standard output (and in the exit
// code) what came back. The texts come from the program's own message table, unpacked by its own
// decoder and converted by the platform, as at start-up:
//   wine_smoke fail   report a failure inside an armed recovery point; prints "resumed <code>"
//   wine_smoke ask    ask the abort question; prints "answer <0|1>"
#include "tests/wine/probe_messages.h"
#include "base/failure.h"
#include "base/message_table.h"
#include "engine/block_io.h"
#include "engine/progress.h"
#include "inflate/inflate_codes.h"
#include "inflate/inflate_stream.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>

namespace {

// The failure comes from a frame of its own, so that resuming has frames to abandon.
__attribute__((noinline)) void ReportFailure(const char* text) {
    FailWithMessage(text);
}

int ReportUnderPoint(void*) {
    ReportFailure(GetMessageText(MSG_BAD_METHOD));
    std::printf("not resumed\n");
    return 100;
}

int RunFailure() {
    const int code = RunUnderRecoveryPoint(ReportUnderPoint, nullptr);
    if (code != 100) {
        std::printf("resumed %d\n", code);
    }
    return code;
}

int RunQuestion() {
    int answer = AskOkCancel(GetMessageText(MSG_ASK_ABORT));
    std::printf("answer %d\n", answer);
    return answer;
}

} // namespace

int main(int argc, char** argv) {
    // Plain line feeds, so that the test scripts read the lines as written.
    _setmode(_fileno(stdout), _O_BINARY);
    int result = 64;
    if (!LoadMessageTable()) {
        result = 65;
    } else if (argc == 2 && std::strcmp(argv[1], "fail") == 0) {
        result = RunFailure();
    } else if (argc == 2 && std::strcmp(argv[1], "ask") == 0) {
        result = RunQuestion();
    } else {
        std::fprintf(stderr, "usage: wine_smoke fail|ask\n");
    }
    std::fflush(stdout);
    return result;
}
