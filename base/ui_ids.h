// Control ids of the main dialog and the messages of the meter control: the engine moves the
// meter and sets the status line during a run, the shell builds the dialog around them.
#pragma once

enum : int {
    IDC_INTRO_TEXT = 101,
    IDC_OVERWRITE_CHECK = 102,
    IDC_COMMAND_TEXT = 103,
    IDC_HELP_BUTTON = 104,
    IDC_FOLDER_LABEL = 105,
    IDC_FOLDER_EDIT = 106,
    IDC_STATUS_TEXT = 109,
    IDC_RUN_AFTER_CHECK = 111,
    IDC_ABOUT_BUTTON = 112,
    IDC_ARCHIVER_BUTTON = 113,
    IDC_BROWSE_BUTTON = 115,
    IDC_METER = 201,
    // The password dialog's prompt and field.
    IDC_PASSWORD_TEXT = 401,
    IDC_PASSWORD_EDIT = 402,
};

// The meter's messages: a 16-bit range and a 16-bit position, repainted at once when set.
enum : unsigned {
    MTR_SETRANGE = 0x400,
    MTR_GETRANGE = 0x401,
    MTR_SETPOS = 0x402,
    MTR_GETPOS = 0x403,
};
