/*
 * Binds the message table to its packed data and finds an entry by its offset into the unpacked
 * text.
 */
#include "base/message_table.h"

#include "message_table_data.h"

static_assert(sizeof(PackedMessageTable.offsets) == (MSG_ENTRY_COUNT + 1) * sizeof(uint32_t),
              "one offset per entry and the closing 0");

MessageTableData MessageTable = {
    PackedMessageTable.offsets,
    PackedMessageTable.packed,
    static_cast<uint32_t>(sizeof(PackedMessageTable.packed)),
    nullptr,
    nullptr,
};

char* GetMessageText(int id) {
    return MessageTable.text + MessageTable.offsets[id];
}
