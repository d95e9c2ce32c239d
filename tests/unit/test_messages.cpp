/*
 * Inflates the packed raw-deflate message table once into static zero-filled buffers, converts the
 * texts from OEM to ANSI, and aborts the test process on any zlib failure.
 */
#include "tests/unit/test_messages.h"

#include "engine/message_table.h"
#include "platform/win32.h"

#include <zlib.h>

#include <cstdlib>

void LoadMessageTableForTests() {
    if (MessageTable.text != nullptr) {
        return;
    }
    static char text[MESSAGE_TEXT_BLOCK_SIZE];
    static char format[FORMAT_BUFFER_SIZE];
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) {
        std::abort();
    }
    z.next_in = const_cast<Bytef*>(MessageTable.packed);
    z.avail_in = MessageTable.packedLength;
    z.next_out = reinterpret_cast<Bytef*>(text);
    // Two bytes short of the block, so its last two zero bytes stay as they are.
    z.avail_out = MESSAGE_TEXT_BLOCK_SIZE - 2;
    if (inflate(&z, Z_FINISH) != Z_STREAM_END) {
        std::abort();
    }
    inflateEnd(&z);
    OemToCharBuffA(text, text, MessageTable.offsets[MSG_MAIN_DIALOG]);
    MessageTable.text = text;
    MessageTable.formatBuffer = format;
}
