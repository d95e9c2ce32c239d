// Makes the engine ready from its own image, in one fixed order, and releases it at the end.
#pragma once

#include <cstdint>

enum : uint32_t {
    WINDOW_ALLOCATION = 32776,    // the Deflate window, a little larger than it is used
    MESSAGE_UNPACK_LIMIT = 5617,  // the unpacked table must end before the two guard bytes
    PRE_MESSAGE_BLOCK_SIZE = 514, // the pre-extraction message's own block
    CUSTOM_TITLE_SIZE = 65,       // UiState.customTitle, allocated by start-up
    CREATION_TEXT_SIZE = 512,     // UiState.creationText, likewise
    TARGET_FOLDER_SIZE = 261,     // ExtractState.targetFolder
};

// Needs ExtractState.programPath, UiState.customTitle and UiState.creationText, the format buffer
// and an armed recovery point. Returns when the engine is ready; every failure unwinds.
void InitEngine();

// Releases the window and the two I/O blocks and closes the archive and output files.
void ShutdownEngine();
