// Opens the self-extracting file in the separately installed archiver instead of unzipping it,
// through the archiver's registered open command.
#pragma once

#include "platform/win32.h"

#include <cstdint>

enum : uint32_t {
    ARCHIVER_VALUE_SIZE = 261,   // the registered command: at most 260 characters
    ARCHIVER_COMMAND_SIZE = 528, // its program part, a blank and the quoted program path
    LAUNCH_COMMAND_SIZE = 740,
};

// The registry key under HKEY_CLASSES_ROOT whose default value is the archiver's open command.
#define ARCHIVER_OPEN_KEY "kolbex\\shell\\open\\command"

// 1 when the archiver was started; 0 when it was not, after a box that says so.
uint8_t LaunchArchiver();
// Runs the command, and the parameters after a blank when there are any; answers WinExec's value.
UINT LaunchCommand(const char* command, const char* parameters);
