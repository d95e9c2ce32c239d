#include "engine/extract_state.h"

// Zero-filled, so that its path buffers cost the image no bytes; InitEngine sets the two fields
// that start at 1 (the current disk and the overwrite default).
ExtractStateData ExtractState;
