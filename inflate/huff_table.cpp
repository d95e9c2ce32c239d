#include "inflate/huff_table.h"

#include "base/bytes.h"
#include "base/failure.h"
#include "platform/win32.h"

namespace {

const char kNoMemoryText[] = "not enough memory";

enum : int {
    HUFF_LIVE_TABLES = 4, // first-level tables alive at once; a block needs two
};

// The tables built and not yet freed, by their first-level table. A block holds at most two at a
// time; they are kept here so that a failure report, which unwinds past the block decoder, leaves
// none behind.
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

// All tables of one BuildHuffTable call share one allocation: the first-level table at its start,
// the sub-tables after it in the order they were opened. A link's sub-table thus always lies
// ahead of the link, and a 32-bit distance reaches it on every target.
HuffEntry* AllocateTables(uint32_t slots) {
    HuffEntry* tables =
        static_cast<HuffEntry*>(LocalAlloc(LMEM_ZEROINIT, slots * sizeof(HuffEntry)));
    if (tables == nullptr) {
        // Those that the block built before go too.
        ReleaseHuffTables();
        FailWithMessage(kNoMemoryText);
    }
    return tables;
}

// The working data of one BuildHuffTable call.
struct HuffBuildData {
    uint32_t counts[HUFF_MAX_BITS + 1]; // codes of each length; the free patterns join the longest
    uint16_t symbols[HUFF_MAX_SYMBOLS]; // the symbols that have a code, in code order
    uint32_t placed;                    // how many symbols that is
    int shortest;
    int longest;
    int l; // first-level index bits
    // The filling step's tables: one per level, from the first level down to the current one.
    HuffEntry* levelTable[HUFF_MAX_LEVELS];
    uint32_t levelSize[HUFF_MAX_LEVELS];
    uint32_t levelPrefix[HUFF_MAX_LEVELS]; // the code bits that lead to each level's table
    HuffEntry* tables; // the allocation; null while the filling step only measures
    uint32_t used;     // slots that the tables opened so far take
};

// Count: how many codes each length has, and the shortest and longest length in use. Answers
// the number of symbols that have a code.
uint32_t CountLengths(HuffBuildData& b, const uint16_t* lengths, uint32_t count) {
    FillBytes(b.counts, 0, sizeof b.counts);
    for (uint32_t s = 0; s < count; ++s) {
        ++b.counts[lengths[s]];
    }
    if (b.counts[0] == count) {
        return 0;
    }
    b.shortest = 1;
    while (b.counts[b.shortest] == 0) {
        ++b.shortest;
    }
    b.longest = HUFF_MAX_BITS;
    while (b.counts[b.longest] == 0) {
        --b.longest;
    }
    return count - b.counts[0];
}

// Check: the bit patterns of the longest length that no code takes, or a negative number when
// the lengths ask for more codes than there are patterns.
int32_t FreePatterns(const HuffBuildData& b) {
    int32_t left = int32_t{1} << b.shortest;
    for (int length = b.shortest; length < b.longest; ++length) {
        left -= static_cast<int32_t>(b.counts[length]);
        if (left < 0) {
            return left;
        }
        left *= 2;
    }
    return left - static_cast<int32_t>(b.counts[b.longest]);
}

// Offsets: where each length's codes start in code order; then the symbols go there, by length
// and, within a length, by symbol (the canonical order of RFC 1951).
void SortSymbols(HuffBuildData& b, const uint16_t* lengths, uint32_t count) {
    uint32_t offsets[HUFF_MAX_BITS + 1];
    offsets[1] = 0;
    for (int length = 1; length < b.longest; ++length) {
        offsets[length + 1] = offsets[length] + b.counts[length];
    }
    for (uint32_t s = 0; s < count; ++s) {
        const uint16_t length = lengths[s];
        if (length != 0) {
            b.symbols[offsets[length]++] = static_cast<uint16_t>(s);
        }
    }
}

// Index bits of a sub-table that starts w bits into the codes, with waiting codes of the given
// length still to enter: as few as its codes allow. It grows only while the codes of the next
// lengths cannot fill its patterns, and never beyond the first level's bits.
int SubTableBits(const HuffBuildData& b, int length, int w, uint32_t waiting) {
    const int limit = b.longest - w < b.l ? b.longest - w : b.l;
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
            if (f <= b.counts[w + j]) {
                break;
            }
            f -= b.counts[w + j];
        }
    }
    return j;
}

// Places the table of the given level after those opened before; below the first level, the slot
// of the table above that code leads through becomes its link.
void OpenTable(HuffBuildData& b, int level, int w, int j, uint32_t code) {
    b.levelSize[level] = 1u << j;
    if (level > 0) {
        b.levelPrefix[level] = code & ((1u << w) - 1);
    }
    if (b.tables != nullptr) {
        HuffEntry* slots = b.tables + b.used;
        b.levelTable[level] = slots;
        if (level > 0) {
            HuffEntry& link = b.levelTable[level - 1][(code >> (w - b.l)) & ((1u << b.l) - 1)];
            link.extra = static_cast<uint8_t>(HUFF_LINK_BASE + j);
            link.bits = static_cast<uint8_t>(b.l);
            link.next = static_cast<uint32_t>(slots - &link);
        }
    }
    b.used += 1u << j;
}

// The slot of the symbol at the given position in code order; past the symbols, a free pattern.
HuffEntry MakeSlot(const HuffBuildData& b, uint32_t position, uint32_t simpleCount,
                   const uint16_t* bases, const uint16_t* extras) {
    HuffEntry slot;
    slot.next = 0;
    slot.bits = 0;
    if (position >= b.placed) {
        slot.extra = HUFF_INVALID;
        return slot;
    }
    const uint32_t s = b.symbols[position];
    if (s < simpleCount) {
        slot.extra = s < 256 ? HUFF_LITERAL : HUFF_END_BLOCK;
        slot.base = static_cast<uint16_t>(s);
    } else {
        slot.extra = static_cast<uint8_t>(extras[s - simpleCount]);
        slot.base = bases[s - simpleCount];
    }
    return slot;
}

// Fill: every code, the dummy ones included, in code order. Tables are opened as the codes reach
// below the current level and left again when a code no longer starts with their prefix. Without
// an allocation it fills nothing and only counts the slots that the tables take.
void FillTables(HuffBuildData& b, uint32_t simpleCount, const uint16_t* bases,
                const uint16_t* extras) {
    const int l = b.l;
    uint32_t code = 0; // the current code, first bit in bit 0
    int level = -1;
    int w = -l; // code bits decoded by the tables above the current one
    uint32_t position = 0;
    b.used = 0;
    b.levelPrefix[0] = 0;
    for (int length = b.shortest; length <= b.longest; ++length) {
        for (uint32_t waiting = b.counts[length]; waiting != 0; --waiting) {
            while (length > w + l) {
                ++level;
                w += l;
                OpenTable(b, level, w, SubTableBits(b, length, w, waiting), code);
            }

            if (b.tables != nullptr) {
                HuffEntry slot = MakeSlot(b, position, simpleCount, bases, extras);
                slot.bits = static_cast<uint8_t>(length - w);
                // The code sits in the low bits of the index; every pattern of the bits above it
                // leads to the same slot. The slot goes in as one word: stored field by field,
                // a dynamic block's tables took many times as long to fill.
                uint64_t word;
                __builtin_memcpy(&word, &slot, sizeof word);
                HuffEntry* current = b.levelTable[level];
                const uint32_t step = 1u << (length - w);
                for (uint32_t k = code >> w; k < b.levelSize[level]; k += step) {
                    __builtin_memcpy(&current[k], &word, sizeof word);
                }
            }
            ++position;

            // The next code of this length, counted in reversed bit order.
            uint32_t bit = 1u << (length - 1);
            while ((code & bit) != 0) {
                code ^= bit;
                bit >>= 1;
            }
            code ^= bit;

            while ((code & ((1u << w) - 1)) != b.levelPrefix[level]) {
                --level;
                w -= l;
            }
        }
    }
}

} // namespace

int BuildHuffTable(const uint16_t* lengths, uint32_t count, uint32_t simpleCount,
                   const uint16_t* bases, const uint16_t* extras, HuffEntry** table,
                   int* lookupBits) {
    HuffBuildData b;
    b.placed = CountLengths(b, lengths, count);
    if (b.placed == 0) {
        *table = nullptr;
        *lookupBits = 0;
        return INFLATE_OK;
    }
    // The first level takes the bits asked for, but no fewer than the shortest code and no more
    // than the longest.
    int l = *lookupBits;
    if (l < b.shortest) {
        l = b.shortest;
    }
    if (l > b.longest) {
        l = b.longest;
    }
    *lookupBits = l;
    b.l = l;

    const int32_t left = FreePatterns(b);
    if (left < 0) {
        return INFLATE_BAD_FORMAT;
    }
    // The free patterns become dummy codes of the longest length, so that every slot is filled.
    b.counts[b.longest] += static_cast<uint32_t>(left);
    SortSymbols(b, lengths, count);
    // Once to measure the tables, once to fill them.
    b.tables = nullptr;
    FillTables(b, simpleCount, bases, extras);
    b.tables = AllocateTables(b.used);
    TrackTable(b.tables);
    FillTables(b, simpleCount, bases, extras);
    *table = b.tables;
    return (left != 0 && b.longest != 1) ? INFLATE_BAD_DATA : INFLATE_OK;
}

void FreeHuffTable(HuffEntry* table) {
    if (table != nullptr) {
        ForgetTable(table);
        LocalFree(table);
    }
}

void ReleaseHuffTables() {
    for (HuffEntry*& slot : liveTables) {
        if (slot != nullptr) {
            LocalFree(slot);
            slot = nullptr;
        }
    }
}
