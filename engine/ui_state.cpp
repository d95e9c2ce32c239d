/*
 * Defines UiState: the main dialog that owns the run's boxes, and the cursors.
 */
#include "engine/ui_state.h"

UiStateData UiState;
