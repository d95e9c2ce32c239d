#include "shell/launch.h"

#include "base/bytes.h"
#include "base/extract_state.h"
#include "base/message_table.h"
#include "base/records.h"
#include "base/ui_state.h"

namespace {

// WinExec answers its error codes below this value.
const UINT kFirstStartedValue = 32;

// The registered command with everything after its first blank replaced by our own path, quoted.
// A spanned set opened through its ".EXE" disk file is named by its ".zip" twin instead.
void BuildArchiverCommand(char* command) {
    char* blank = command;
    while (*blank != '\0' && *blank != ' ') {
        ++blank;
    }
    *blank = ' ';
    char* quoted = blank + 1;
    *quoted = '"';
    const uint32_t pathLength = static_cast<uint32_t>(lstrlenA(ExtractState.programPath));
    char* path = quoted + 1;
    CopyBytes(path, ExtractState.programPath, pathLength);
    char* closing = path + pathLength;
    const uint32_t flags = ParameterRecord.flags;
    if ((flags & SF_SPANNED) && !(flags & SF_SPAN_EXE) && pathLength >= 3) {
        CopyBytes(closing - 3, "zip", 3);
    }
    closing[0] = '"';
    closing[1] = '\0';
}

// Reads the registered open command into command; 0 when there is none to use.
int ReadArchiverCommand(char* command) {
    LONG size = ARCHIVER_VALUE_SIZE;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, ARCHIVER_OPEN_KEY, command, &size) != ERROR_SUCCESS) {
        return 0;
    }
    // An empty registration names no program: there is nothing to start.
    return command[0] != '\0';
}

} // namespace

uint8_t LaunchArchiver() {
    char command[ARCHIVER_COMMAND_SIZE];
    // Zero-filled, so that a value the registry stored without its NUL still ends in the buffer.
    FillBytes(command, 0, sizeof command);
    // Shift held lets a user see where the archiver comes from, even when it is installed.
    if (GetKeyState(VK_SHIFT) >= 0 && ReadArchiverCommand(command)) {
        BuildArchiverCommand(command);
        // Only a started archiver may end the dialog: a command that fails to start leaves the
        // user with the dialog and the box below, not with nothing at all.
        if (LaunchCommand(command, "") >= kFirstStartedValue) {
            return 1;
        }
    }
    MessageBoxA(UiState.mainDialog, GetMessageText(MSG_ARCHIVER_MISSING), APP_CAPTION, MB_OK);
    return 0;
}

UINT LaunchCommand(const char* command, const char* parameters) {
    char line[LAUNCH_COMMAND_SIZE];
    const uint32_t room = LAUNCH_COMMAND_SIZE - 1;
    uint32_t length = static_cast<uint32_t>(lstrlenA(command));
    if (length > room) {
        length = room;
    }
    CopyBytes(line, command, length);
    if (*parameters != '\0' && length < room) {
        line[length++] = ' ';
        uint32_t extra = static_cast<uint32_t>(lstrlenA(parameters));
        if (extra > room - length) {
            extra = room - length;
        }
        CopyBytes(line + length, parameters, extra);
        length += extra;
    }
    line[length] = '\0';
    return WinExec(line, SW_SHOWNORMAL);
}
