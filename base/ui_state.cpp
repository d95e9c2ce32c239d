/*
 * Defines the shell's state record; zeroed at load, so no main dialog exists yet.
 */
#include "base/ui_state.h"

UiStateData UiState;
