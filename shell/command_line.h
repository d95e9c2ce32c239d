// The one switch honoured on the command line besides "-info": AUTO, which starts unzipping at
// once and may name the target folder, or NOAUTO, which turns automatic mode off.
#pragma once

// Reads the text after the program name, which it changes in place; sets UiState.autoMode and,
// for AUTO with a folder, ExtractState.targetFolder. Reports nothing.
void ParseCommandLine(char* commandLine);
