/*
 * Points MessageTable at the packed texts; GetMessageText works only once start-up has set
 * MessageTable.text.
 */
#include "engine/message_table.h"

#include "message_table_data.h"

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
