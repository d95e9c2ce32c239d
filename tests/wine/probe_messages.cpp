/*
 * Unpacks the packed message table into static buffers and hooks the table up to them, so that the
 * Wine test programs can show messages without start-up's own allocations.
 */
#include "tests/wine/probe_messages.h"

#include "engine/block_io.h"
#include "base/io_buffers.h"
#include "base/message_table.h"
#include "inflate/inflate_codes.h"
#include "platform/win32.h"

#include <cstdio>

namespace {

char TableText[MESSAGE_TEXT_BLOCK_SIZE];
char FormatBuffer[FORMAT_BUFFER_SIZE];
uint8_t Window[WINDOW_SIZE + 8];
uint8_t InputBlock[IO_BLOCK_ALLOCATION];
uint8_t OutputBlock[IO_BLOCK_ALLOCATION];

} // namespace

bool LoadMessageTable() {
    IoBuffers.window = Window;
    IoBuffers.inputBuffer = InputBlock;
    IoBuffers.outputBuffer = OutputBlock;
    const int result =
        UnpackToMemory(MessageTable.packed, MessageTable.packedLength,
                       reinterpret_cast<uint8_t*>(TableText), MESSAGE_TEXT_BLOCK_SIZE - 2);
    // On failure the table's text and format buffer are left unset.
    if (result != INFLATE_OK) {
        std::printf("table not unpacked: %d\n", result);
        return false;
    }
    // Only the bytes before the main dialog's offset are converted from OEM, in place; the text
    // from that offset on stays as unpacked.
    OemToCharBuffA(TableText, TableText, MessageTable.offsets[MSG_MAIN_DIALOG]);
    MessageTable.text = TableText;
    MessageTable.formatBuffer = FormatBuffer;
    return true;
}
