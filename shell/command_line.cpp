#include "shell/command_line.h"

#include "base/bytes.h"
#include "base/extract_state.h"
#include "base/message_table.h"
#include "base/ui_state.h"

#include <cstdint>

namespace {

const uint32_t kFolderLimit = sizeof ExtractState.targetFolder - 1;

const char kInfoSwitch[] = "-info";
const uint32_t kInfoSwitchLength = sizeof(kInfoSwitch) - 1;

bool HasInfoSwitch(const char* line) {
    // The compare may look at the NUL and the bytes before it, never past it: stop once fewer
    // than five characters are left.
    for (const char* at = line; *at != '\0'; ++at) {
        uint32_t left = 0;
        while (left < kInfoSwitchLength && at[left] != '\0') {
            ++left;
        }
        if (left < kInfoSwitchLength) {
            return false;
        }
        if (CompareBytes(at, kInfoSwitch, kInfoSwitchLength) == 0) {
            return true;
        }
    }
    return false;
}

// Only the first switch character counts, wherever it stands: the folder of an earlier word may
// hold a '/' that hides a later switch.
char* FindSwitch(char* line) {
    for (; *line != '\0'; ++line) {
        if (*line == '-' || *line == '/') {
            return line;
        }
    }
    return nullptr;
}

void UpperCaseToken(char* token) {
    for (; *token != '\0' && *token != ' '; ++token) {
        *token = static_cast<char>(*token & 0xDF);
    }
}

// A quoted folder ends at the next quote or at the end of the line; an unquoted one is the whole
// rest of the line, so that a folder with blanks needs no quotes.
void TakeFolderArgument(char* argument) {
    char* end;
    if (*argument == '"') {
        ++argument;
        for (end = argument; *end != '\0' && *end != '"'; ++end) {
        }
    } else {
        end = argument + lstrlenA(argument);
    }
    const uint32_t length = static_cast<uint32_t>(end - argument);
    // A cut folder would name another place than the one asked for: keep the one we had.
    if (length > kFolderLimit) {
        return;
    }
    CopyBytes(ExtractState.targetFolder, argument, length);
    ExtractState.targetFolder[length] = '\0';
}

} // namespace

int ParseCommandLine(char* commandLine) {
    // Before anything changes the line: the switch's upper-casing would hide a first "-info".
    if (HasInfoSwitch(commandLine)) {
        return COMMAND_LINE_INFO;
    }
    const char* autoWord = GetMessageText(MSG_SWITCH_AUTO);
    const char* noAutoWord = GetMessageText(MSG_SWITCH_NOAUTO);
    const uint32_t autoLength = static_cast<uint32_t>(lstrlenA(autoWord));
    const uint32_t noAutoLength = static_cast<uint32_t>(lstrlenA(noAutoWord));

    char* token = FindSwitch(commandLine);
    if (token == nullptr) {
        return COMMAND_LINE_PARSED;
    }
    ++token;
    const uint32_t shorterLength = autoLength < noAutoLength ? autoLength : noAutoLength;
    if (static_cast<uint32_t>(lstrlenA(token)) < shorterLength) {
        return COMMAND_LINE_PARSED;
    }
    UpperCaseToken(token);
    // The comparisons stop at the first difference, and the line's NUL differs from every letter
    // of a keyword, so neither reads past the end of a short line.
    if (CompareBytes(token, noAutoWord, noAutoLength) == 0) {
        UiState.autoMode = 0;
        return COMMAND_LINE_PARSED;
    }
    if (CompareBytes(token, autoWord, autoLength) != 0) {
        return COMMAND_LINE_PARSED;
    }
    UiState.autoMode = 1;

    char* argument = token + autoLength;
    while (*argument == ' ') {
        ++argument;
    }
    if (*argument == '\0') {
        return COMMAND_LINE_PARSED;
    }
    TakeFolderArgument(argument);
    return COMMAND_LINE_PARSED;
}
