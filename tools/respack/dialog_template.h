// Dialog templates: read from their readable file and assembled into the plain in-memory form
// that DialogBoxIndirectParamA takes, so the program can run a dialog without a resource section.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DialogItem {
    uint32_t style;
    uint16_t id;
    int16_t rect[4];       // x, y, width, height in dialog units
    uint16_t classOrdinal; // 0x0080 Button, 0x0081 Edit, 0x0082 Static; 0 when named
    std::u32string className;
    std::u32string text;
};

struct DialogDescription {
    uint32_t style;
    int16_t rect[4];
    std::u32string title;
    bool hasFont;
    uint16_t pointSize;
    std::u32string typeface;
    std::vector<DialogItem> items;
};

// Ends the program with a message when the file cannot be read or is malformed.
void ReadDialogDescription(const std::string& path, DialogDescription& dialog);

// The template's bytes without any trailing slack.
std::vector<uint8_t> AssembleDialogTemplate(const DialogDescription& dialog);

enum : uint32_t {
    DLG_DS_SETFONT = 0x40,
    // Every stored template is followed by this many zero bytes of slack.
    DLG_TEMPLATE_SLACK = 8,
};
