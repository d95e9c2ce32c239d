/*
 * Inflates the packed message table once per process into a static block, keeps zlib's result in a
 * static TestMessageUnpack, converts the leading texts from OEM to ANSI in place and points
 * MessageTable at the block and a static format buffer.
 */
#include "tests/support/test_messages.h"

#include "base/message_table.h"
#include "platform/win32.h"

#include <zlib.h>

#include <cstdlib>

const TestMessageUnpack& LoadMessageTableForTests() {
    static TestMessageUnpack unpack;
    // A set text pointer means an earlier call finished, so later calls return that first result
    // unchanged.
    if (MessageTable.text != nullptr) {
        return unpack;
    }
    alignas(4) static char block[MESSAGE_TEXT_BLOCK_SIZE];
    static char format[FORMAT_BUFFER_SIZE];
    block[MESSAGE_TEXT_BLOCK_SIZE - 2] = static_cast<char>(TEST_GUARD_FIRST);
    block[MESSAGE_TEXT_BLOCK_SIZE - 1] = static_cast<char>(TEST_GUARD_SECOND);
    z_stream z{};
    // A window size of -15 asks zlib for raw deflate data with no zlib header or checksum.
    if (inflateInit2(&z, -15) != Z_OK) {
        std::abort();
    }
    z.next_in = const_cast<Bytef*>(MessageTable.packed);
    z.avail_in = MessageTable.packedLength;
    z.next_out = reinterpret_cast<Bytef*>(block);
    z.avail_out = sizeof block;
    unpack.inflateResult = inflate(&z, Z_FINISH);
    unpack.inputLeft = z.avail_in;
    unpack.unpackedLength = static_cast<uint32_t>(z.total_out);
    inflateEnd(&z);
    // The copy is taken before the conversion, so tests see the bytes exactly as the stream
    // produced them.
    unpack.raw.assign(block, block + sizeof block);
    // Only bytes before the main dialog's offset are converted, and what follows stays as
    // unpacked.
    OemToCharBuffA(block, block, MessageTable.offsets[MSG_MAIN_DIALOG]);
    MessageTable.text = block;
    MessageTable.formatBuffer = format;
    return unpack;
}
