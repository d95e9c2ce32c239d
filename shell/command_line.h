// The command line after the program name: "-info", which shows the creation text and ends the
// program, and the one other switch honoured there: AUTO, which starts unzipping at once and may
// name the target folder, or NOAUTO, which turns automatic mode off.
#pragma once

enum : int {
    COMMAND_LINE_PARSED = 0,
    COMMAND_LINE_INFO = 1, // "-info" stands in the line
};

// Looks first for "-info" anywhere in the line, also inside a longer word and case-sensitively:
// when it stands there, answers COMMAND_LINE_INFO and changes nothing. Otherwise reads the switch,
// changing the line in place; sets UiState.autoMode and, for AUTO with a folder,
// ExtractState.targetFolder; answers COMMAND_LINE_PARSED. Reports nothing.
int ParseCommandLine(char* commandLine);
