// Every text the program shows, its two command-line keywords, the TEMP folder name and the main
// dialog's template, packed in the program's data and unpacked once at start-up.
#pragma once

#include <cstdint>

#define APP_CAPTION "Kolbex Self-Extractor"

enum : int {
    MSG_INCOMPLETE_STUB = 0,
    MSG_INSERT_DISK = 1,
    MSG_BAD_DISK_LABEL = 4,
    MSG_NO_PASSWORD = 5,
    MSG_BAD_PASSWORD = 6,
    MSG_SWITCH_NOAUTO = 7,
    MSG_SETUP_TITLE = 8,
    MSG_SWITCH_AUTO = 9,
    MSG_OLD_WINDOWS = 10,
    MSG_ASK_ABORT = 11,
    MSG_UNZIP_ABORTED = 13,
    MSG_ASK_OVERWRITE = 16,
    MSG_NO_FOLDER = 17,
    MSG_UNZIP_DONE = 21,
    MSG_INTRO = 22,
    MSG_ARCHIVER_MISSING = 27,
    MSG_CANT_CREATE = 28,
    MSG_BAD_METHOD = 29,
    MSG_BAD_CRC = 30,
    MSG_BAD_HEADER = 31,
    MSG_CANT_MAKE_FOLDER = 32,
    MSG_UNZIPPING = 34,
    MSG_WRITE_ERROR = 35,
    MSG_READ_ERROR = 36,
    MSG_IO_ERROR = 37,
    MSG_HELP = 38,
    MSG_DAMAGED = 39,
    MSG_ABOUT = 43,
    MSG_BAD_DRIVE = 45,
    MSG_BROWSE_TITLE = 48,
    MSG_TEMP_FOLDER = 49,
    MSG_NAME_TOO_LONG = 50,
    MSG_THIS_FILE = 51,
    MSG_MAIN_DIALOG = 52,
    MSG_ENTRY_COUNT = 53,
};

enum : uint32_t {
    MESSAGE_TEXT_BLOCK_SIZE = 5619, // the unpacked table's block: at most 5617 bytes and two guards
    FORMAT_BUFFER_SIZE = 500,
};

struct MessageTableData {
    const uint32_t* offsets; // MSG_ENTRY_COUNT offsets into the unpacked table, then a 0
    const uint8_t* packed;   // the table as one raw Deflate stream, right after the offsets
    uint32_t packedLength;
    char* text;         // the unpacked table, texts converted to ANSI; null until unpacked
    char* formatBuffer; // FORMAT_BUFFER_SIZE bytes for texts with arguments
};
extern MessageTableData MessageTable;

// The entry's first byte; for the texts a NUL-terminated ANSI string. No bound is tested.
char* GetMessageText(int id);
