/*
 * Defines ProgressState, shared by the meter, status line and abort polls.
 */
#include "engine/progress_state.h"

ProgressStateData ProgressState;
