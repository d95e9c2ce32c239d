/*
 * Message boxes and the cursor for tests, in the shared HostState: MessageBoxA records each call
 * and answers from a queue the test fills, and SetCursor keeps the one cursor HostCurrentCursor
 * reads.
 */
#include "platform/host/host_control.h"
#include "platform/host/host_state.h"

#include <cstdlib>

HostState& TheHost() {
    static HostState state;
    return state;
}

void HostReset() {
    // Live blocks stay counted: a test that leaks should still see them.
    int live = TheHost().live;
    TheHost() = HostState();
    TheHost().live = live;
    HostResetFiles();
    HostResetWindow();
    HostResetSystem();
    HostResetApp();
    HostResetDialog();
    HostResetUnzip();
}

void HostQueueMessageBoxAnswer(int answer) {
    TheHost().messageBoxAnswers.push_back(answer);
}

const std::vector<HostMessageBox>& HostMessageBoxes() {
    return TheHost().messageBoxes;
}

HCURSOR HostCurrentCursor() {
    return TheHost().cursor;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    HostState& s = TheHost();
    // A null text or caption is recorded as empty.
    s.messageBoxes.push_back({owner, text ? text : "", caption ? caption : "", type});
    if (!s.messageBoxAnswers.empty()) {
        int answer = s.messageBoxAnswers.front();
        s.messageBoxAnswers.pop_front();
        return answer;
    }
    // With the queue empty, the type's first button is answered: IDABORT, IDYES, IDRETRY, or IDOK
    // for any other type.
    switch (type & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}

void ExitProcess(UINT exitCode) {
    std::_Exit(static_cast<int>(exitCode));
}

HCURSOR SetCursor(HCURSOR cursor) {
    // After a reset the first call answers null.
    HCURSOR previous = TheHost().cursor;
    TheHost().cursor = cursor;
    return previous;
}
