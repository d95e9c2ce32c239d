/*
 * Holds the single UiState object that shell code and the engine share.
 */
#include "shell/ui_state.h"

UiStateData UiState;
