// The message table for the Wine test programs, unpacked through the engine's block layer in
// memory mode as start-up does, with static buffers in place of start-up's allocations.
#pragma once

// Prints the decoder's result and answers false when the table could not be unpacked.
bool LoadMessageTable();
