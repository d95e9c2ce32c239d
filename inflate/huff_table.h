// Decoding tables of a Deflate prefix code: one lookup for a short code, one more per further
// level for a long one. A block decoder builds its tables when the block starts and frees them
// when it ends.
#pragma once

#include <cstdint>

// The decoder's result codes, answered by the table builder, the block decoders and the stream.
// Running out of memory is no result: it is reported and unwinds.
enum : int {
    INFLATE_OK = 0,
    INFLATE_BAD_DATA = 1,   // damaged data
    INFLATE_BAD_FORMAT = 2, // not decodable as Deflate
};

// Kinds of a table slot (HuffEntry.extra). 0 to 13: a length or distance code followed by that
// many extra bits. 17 to 32: a link to a sub-table indexed by (kind - 16) further bits.
enum : uint8_t {
    HUFF_END_BLOCK = 15,
    HUFF_LITERAL = 16, // also every symbol of the code-length code
    HUFF_LINK_BASE = 16,
    HUFF_INVALID = 99, // a pattern no code occupies, or a length code that has no meaning
};

enum : int {
    HUFF_MAX_BITS = 16,
    HUFF_MAX_SYMBOLS = 288,
    HUFF_MAX_LEVELS = 16,
};

// First-level index bits that the block decoders ask of BuildHuffTable. Most codes are then found
// with one lookup; the fast loop's refills are sized by the largest of them.
enum : int {
    literalLookupBits = 9, // a dynamic block's literal/length code
    distanceLookupBits = 6,
    CODE_LENGTH_LOOKUP_BITS = 7,
    FIXED_LITERAL_LOOKUP_BITS = 7,
    FIXED_DISTANCE_LOOKUP_BITS = 5,
};

// Eight bytes on every target: a slot's address is then one scaled index from its table's, and
// the lookup chain of the decoding loops (slot, shift, mask, next slot) has nothing more in it.
struct HuffEntry {
    uint8_t extra; // the kind
    uint8_t bits;  // bits of the code this slot accounts for; for a link, the bits of its table
    uint16_t base; // symbol, base length or base distance
    uint32_t next; // a link's sub-table, as the slots from the link to its first slot
    const HuffEntry* SubTable() const { return this + next; }
};
static_assert(sizeof(HuffEntry) == 8, "a slot is one 64-bit word");

// Turns count code lengths (0 = no code) into decoding tables. Symbols below simpleCount are
// literals (below 256) or the end of the block; the others take their kind and base from
// extras and bases at (symbol - simpleCount). *lookupBits asks for the first-level index bits and
// receives those the table has. Answers INFLATE_OK for a complete code, a single one-bit code or
// no code at all (then *table is null), INFLATE_BAD_DATA for an incomplete code (the tables are
// built all the same and the caller frees them) and INFLATE_BAD_FORMAT for an over-subscribed
// one (nothing built, *table untouched). Out of memory does not return.
int BuildHuffTable(const uint16_t* lengths, uint32_t count, uint32_t simpleCount,
                   const uint16_t* bases, const uint16_t* extras, HuffEntry** table,
                   int* lookupBits);

// Frees the tables that one BuildHuffTable call made; null does nothing.
void FreeHuffTable(HuffEntry* table);

// Frees every table still alive: those of a block whose decoding a failure report unwound.
void ReleaseHuffTables();
