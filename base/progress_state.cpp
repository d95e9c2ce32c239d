/*
 * Defines the progress record; zeroed at load, so no run, no timer and no meter.
 */
#include "base/progress_state.h"

ProgressStateData ProgressState;
