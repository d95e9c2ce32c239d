#include "inflate/huff_table.h"

#include "base/bytes.h"
#include "base/failure.h"
#include "platform/win32.h"

namespace {

const char kNoMemoryText[] = "not enough memory";

// The first-level tables built and not yet freed. A block holds at most two at a time; they are
// kept here so that a failure report, which unwinds past the block decoder, leaves none behind.
HuffEntry* liveTables[HUFF_LIVE_TABLES];

void TrackTable(HuffEntry* table) {
    for (HuffEntry*& slot : liveTables) {
        if (slot == nullptr) {
            slot = table;
            return;
        }
    }
}

void ForgetTable(HuffEntry* table) {
    for (HuffEntry*& slot : liveTables) {
        if (slot == table) {
            slot = nullptr;
            return;
        }
    }
}

void FreeChain(HuffEntry* table) {
    while (table != nullptr) {
        HuffEntry* record = table - 1;
        HuffEntry* next = record->next;
        LocalFree(record);
        table = next;
    }
}

// Each table is one allocation: a link record naming the table allocated after it, then the
// slots. Freeing a block's tables is thus one walk along the chain.
HuffEntry* AllocateTable(int indexBits) {
    const uint32_t records = (1u << indexBits) + 1;
    HuffEntry* record =
        static_cast<HuffEntry*>(LocalAlloc(LMEM_ZEROINIT, records * sizeof(HuffEntry)));
    if (record == nullptr) {
        // The tables of this call are tracked from its first allocation on, so this releases
        // them together with those that the block built before.
        ReleaseHuffTables();
        FailWithMessage(kNoMemoryText);
    }
    return record + 1;
}

} // namespace

int BuildHuffTable(const uint16_t* lengths, uint32_t count, uint32_t simpleCount,
                   const uint16_t* bases, const uint16_t* extras, HuffEntry** table,
                   int* lookupBits) {
    uint32_t counts[HUFF_MAX_BITS + 1];
    uint32_t offsets[HUFF_MAX_BITS + 1];
    uint16_t symbols[HUFF_MAX_SYMBOLS];
    HuffEntry* levelTable[HUFF_MAX_LEVELS];
    uint32_t levelSize[HUFF_MAX_LEVELS];
    uint32_t levelPrefix[HUFF_MAX_LEVELS];

    FillBytes(counts, 0, sizeof counts);
    for (uint32_t s = 0; s < count; ++s) {
        ++counts[lengths[s]];
    }
    if (counts[0] == count) {
        *table = nullptr;
        *lookupBits = 0;
        return INFLATE_OK;
    }

    int shortest = 1;
    while (counts[shortest] == 0) {
        ++shortest;
    }
    int longest = HUFF_MAX_BITS;
    while (counts[longest] == 0) {
        --longest;
    }
    int l = *lookupBits;
    if (l < shortest) {
        l = shortest;
    }
    if (l > longest) {
        l = longest;
    }
    *lookupBits = l;

    int32_t left = int32_t{1} << shortest;
    for (int length = shortest; length < longest; ++length) {
        left -= static_cast<int32_t>(counts[length]);
        if (left < 0) {
            return INFLATE_BAD_FORMAT;
        }
        left *= 2;
    }
    left -= static_cast<int32_t>(counts[longest]);
    if (left < 0) {
        return INFLATE_BAD_FORMAT;
    }
    // The free patterns become dummy codes of the longest length, so that every slot is filled.
    counts[longest] += static_cast<uint32_t>(left);

    offsets[1] = 0;
    for (int length = 1; length < longest; ++length) {
        offsets[length + 1] = offsets[length] + counts[length];
    }
    uint32_t placed = 0;
    for (uint32_t s = 0; s < count; ++s) {
        const uint16_t length = lengths[s];
        if (length != 0) {
            symbols[offsets[length]++] = static_cast<uint16_t>(s);
            ++placed;
        }
    }

    HuffEntry* lastRecord = nullptr;
    uint32_t code = 0; // the current code, first bit in bit 0
    int level = -1;
    int w = -l; // code bits decoded by the tables above the current one
    uint32_t position = 0;
    levelPrefix[0] = 0;
    for (int length = shortest; length <= longest; ++length) {
        for (uint32_t waiting = counts[length]; waiting != 0; --waiting) {
            while (length > w + l) {
                ++level;
                w += l;
                const int limit = longest - w < l ? longest - w : l;
                // A sub-table takes as few bits as its codes allow: it grows only while the codes
                // of the next lengths cannot fill its patterns.
                int j = length - w;
                uint32_t f = 1u << j;
                if (f > waiting && j < limit) {
                    f -= waiting;
                    for (;;) {
                        ++j;
                        if (j == limit) {
                            break;
                        }
                        f <<= 1;
                        if (f <= counts[w + j]) {
                            break;
                        }
                        f -= counts[w + j];
                    }
                }
                HuffEntry* slots = AllocateTable(j);
                if (lastRecord == nullptr) {
                    *table = slots;
                    TrackTable(slots);
                } else {
                    lastRecord->next = slots;
                }
                lastRecord = slots - 1;
                levelTable[level] = slots;
                levelSize[level] = 1u << j;
                if (level > 0) {
                    levelPrefix[level] = code & ((1u << w) - 1);
                    HuffEntry& link = levelTable[level - 1][(code >> (w - l)) & ((1u << l) - 1)];
                    link.extra = static_cast<uint8_t>(HUFF_LINK_BASE + j);
                    link.bits = static_cast<uint8_t>(l);
                    link.next = slots;
                }
            }

            HuffEntry slot;
            slot.next = nullptr;
            slot.bits = static_cast<uint8_t>(length - w);
            if (position >= placed) {
                slot.extra = HUFF_INVALID;
            } else {
                const uint32_t s = symbols[position++];
                if (s < simpleCount) {
                    slot.extra = s < 256 ? HUFF_LITERAL : HUFF_END_BLOCK;
                    slot.base = static_cast<uint16_t>(s);
                } else {
                    slot.extra = static_cast<uint8_t>(extras[s - simpleCount]);
                    slot.base = bases[s - simpleCount];
                }
            }

            // The code sits in the low bits of the index; every pattern of the bits above it
            // leads to the same slot.
            HuffEntry* current = levelTable[level];
            const uint32_t step = 1u << (length - w);
            for (uint32_t k = code >> w; k < levelSize[level]; k += step) {
                current[k] = slot;
            }

            uint32_t bit = 1u << (length - 1);
            while ((code & bit) != 0) {
                code ^= bit;
                bit >>= 1;
            }
            code ^= bit;

            while ((code & ((1u << w) - 1)) != levelPrefix[level]) {
                --level;
                w -= l;
            }
        }
    }

    return (left != 0 && longest != 1) ? INFLATE_BAD_DATA : INFLATE_OK;
}

void FreeHuffTable(HuffEntry* table) {
    if (table != nullptr) {
        ForgetTable(table);
        FreeChain(table);
    }
}

void ReleaseHuffTables() {
    for (HuffEntry*& slot : liveTables) {
        FreeChain(slot);
        slot = nullptr;
    }
}
