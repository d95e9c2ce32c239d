// The message texts: read from their readable file and stored as the program keeps them, in the
// OEM code page, each ending in a NUL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MessageTexts {
    std::vector<std::string> texts; // one per slot, OEM bytes without the NUL
    std::vector<bool> listed;       // false for a slot that the file leaves empty
};

// Ends the program with a message when the file cannot be read or is malformed.
void ReadMessageTexts(const std::string& path, size_t slotCount, MessageTexts& messages);

// The code page 437 byte for a character; false when the code page has none.
bool ToOemByte(char32_t character, uint8_t& byte);
