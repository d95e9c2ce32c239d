// The main dialog's Unzip command, the one request of the program, and the meter-delay timer
// that holds the progress meter back on small archives.
#pragma once

#include "platform/win32.h"

#include <cstdint>

enum : uint32_t {
    IDT_METER_DELAY = 69,
    METER_DELAY_MS = 500,
    // Archives whose end record lies below this offset are small: their meter waits for the timer.
    SMALL_ARCHIVE_END = 0x80000,
    UNZIP_RESULT_BUFFER_SIZE = 300,
};

// The IDOK command of the main dialog: takes the folder and the overwrite choice, asks for the
// password when one is needed, runs the extraction with the meter and reports the result. Answers
// TRUE when the password dialog was refused, FALSE on every other path, as MainDlgProc answers.
BOOL UnzipCommand(HWND dialog);

// WM_TIMER of the main dialog: the first tick of IDT_METER_DELAY while none of the dialog's boxes
// is up kills the timer and shows the meter when less than a third of the total is written yet.
// Answers FALSE.
BOOL MeterTimerTick(HWND dialog, WPARAM id);
