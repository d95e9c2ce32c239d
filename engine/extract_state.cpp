#include "engine/extract_state.h"

ExtractStateData ExtractState = {
    {}, {}, {}, {}, 1, 0, 0, 0, 0, 1, 0, 0, nullptr, 0, {},
};
