// The run's contact with the user: the status line naming the file being written, and the
// message pump that runs after every written block and turns input on the dialog into the
// question whether to abort.
#pragma once

#include "base/progress_state.h"

#include <cstdint>

enum : uint32_t {
    STATUS_TEXT_MIN_SIZE = 211, // "Unzipping " and a name part of MAX_NAME_LENGTH, with the NUL
    STATUS_TEXT_BUFFER_SIZE = 292,
};

// Writes "Unzipping " and the file-name part of ExtractState.outputPath into buffer, which holds
// at least STATUS_TEXT_MIN_SIZE bytes.
void FormatStatusText(char* buffer);

// Puts the status text on the dialog's status line, unless the meter is up and draws it itself.
void ShowStatusText();

// The meter position for ProgressState.bytesDone: its percentage of the archive's declared total,
// formed wide enough not to overflow, truncated to 16 bits. An archive that declares no total
// has no meaningful percentage and gets 0 rather than a division by zero.
uint16_t MeterPercent();

// Asks the user whether to abort the run; answers 1 for Yes. A box that cannot be shown is a No.
uint8_t AskToAbort();

// Brings the meter to ProgressState.bytesDone: a shown meter repaints once as its position is set;
// a hidden one is marked and painted, so that it is current the moment the delay timer shows it.
// Without a dialog (the engine run on its own) there is no meter, and a null window would make
// InvalidateRect repaint every window on the screen.
void UpdateMeter();

// Empties the thread's message queue; answers 1 when input on the dialog led the user to choose
// to abort, or a command dispatched meanwhile set ProgressState.abortChosen; else 0.
uint8_t PollForAbort();
