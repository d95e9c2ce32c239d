// The run's contact with the user: the status line naming the file being written, and the
// message pump that runs after every written block and turns input on the dialog into the
// question whether to abort.
#pragma once

#include "base/progress_state.h"
#include "platform/win32.h"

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

// Asks the user whether to abort the run; answers 1 for Yes, or when a close request that the
// box's own loop dispatched chose to abort meanwhile (that choice is taken). A box that cannot be
// shown is a No.
uint8_t AskToAbort();

// Every question the run puts while it works goes through here: a box owned by the main dialog
// that answers what MessageBoxA answered. A close request that the box's own loop dispatched may
// have chosen to abort meanwhile; then the run ends here, as an abort, before the answer can make
// or write anything, and no further box is shown. Does not return in that case.
int AskDuringRun(const char* text, UINT type);

// Shows the text in an OK/Cancel box without an icon, through AskDuringRun; answers 1 for OK,
// 0 for anything else (Cancel, Escape, a box that cannot be shown).
int AskOkCancel(const char* text);

// Ends the run as an abort when a dialog command dispatched meanwhile chose to.
void EndRunIfAbortChosen();

// Makes the cursor current: the hourglass while a run works, the arrow after it.
void ChangeCursor(HCURSOR cursor);

// Brings the meter to ProgressState.bytesDone: a shown meter repaints once as its position is set;
// a hidden one is marked and painted, so that it is current the moment the delay timer shows it.
// Without a dialog (the engine run on its own) there is no meter, and a null window would make
// InvalidateRect repaint every window on the screen.
void UpdateMeter();

// Answers 1, and forgets the choice, when a dialog command dispatched meanwhile set
// ProgressState.abortChosen; else 0.
uint8_t TakeAbortChoice();

// Empties the thread's message queue; answers 1 when input on the dialog led the user to choose
// to abort, or a command dispatched meanwhile set ProgressState.abortChosen; else 0.
uint8_t PollForAbort();
