// Writes Deflate streams bit by bit, so that tests can build exactly the blocks they need.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

struct BitWriter {
    std::vector<uint8_t> bytes;
    int used = 8; // bits used in the last byte

    // A header field or extra bits: first bit the lowest.
    void Put(uint32_t value, int n) {
        for (int i = 0; i < n; ++i) {
            PutBit((value >> i) & 1);
        }
    }
    // A Huffman code: its first bit is its most significant one.
    void PutCode(uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) {
            PutBit((code >> i) & 1);
        }
    }
    void PutBit(uint32_t bit) {
        if (used == 8) {
            bytes.push_back(0);
            used = 0;
        }
        bytes.back() = static_cast<uint8_t>(bytes.back() | (bit << used));
        ++used;
    }
    void PutByte(uint8_t value) { Put(value, 8); }
    void Align() { used = 8; }
};

// The canonical codes of a set of lengths, as the format assigns them.
inline std::vector<uint32_t> CanonicalCodes(const std::vector<int>& lengths) {
    int count[17] = {};
    for (int length : lengths) {
        ++count[length];
    }
    count[0] = 0;
    uint32_t next[17] = {};
    uint32_t code = 0;
    for (int bits = 1; bits <= 16; ++bits) {
        code = (code + static_cast<uint32_t>(count[bits - 1])) << 1;
        next[bits] = code;
    }
    std::vector<uint32_t> codes(lengths.size(), 0);
    for (size_t s = 0; s < lengths.size(); ++s) {
        if (lengths[s] != 0) {
            codes[s] = next[lengths[s]]++;
        }
    }
    return codes;
}

// The fixed code of RFC 1951 section 3.2.6.
inline void PutFixedSymbol(BitWriter& w, int symbol) {
    if (symbol < 144) {
        w.PutCode(static_cast<uint32_t>(0x30 + symbol), 8);
    } else if (symbol < 256) {
        w.PutCode(static_cast<uint32_t>(0x190 + symbol - 144), 9);
    } else if (symbol < 280) {
        w.PutCode(static_cast<uint32_t>(symbol - 256), 7);
    } else {
        w.PutCode(static_cast<uint32_t>(0xC0 + symbol - 280), 8);
    }
}

inline void PutFixedDistance(BitWriter& w, int code) {
    w.PutCode(static_cast<uint32_t>(code), 5);
}

// A match in a fixed block for the few lengths and distances the tests use.
inline void PutFixedMatch(BitWriter& w, int length, int distance) {
    if (length == 258) {
        PutFixedSymbol(w, 285);
    } else if (length >= 3 && length <= 10) {
        PutFixedSymbol(w, 254 + length);
    } else if (length >= 19 && length <= 22) {
        PutFixedSymbol(w, 269); // 19 to 22: two extra bits
        w.Put(static_cast<uint32_t>(length - 19), 2);
    } else {
        std::abort(); // length not covered
    }
    if (distance >= 1 && distance <= 4) {
        PutFixedDistance(w, distance - 1);
    } else if (distance >= 97 && distance <= 128) {
        PutFixedDistance(w, 13); // 97 to 128: five extra bits
        w.Put(static_cast<uint32_t>(distance - 97), 5);
    } else if (distance >= 24577 && distance <= 32768) {
        PutFixedDistance(w, 29); // 24577 to 32768: thirteen extra bits
        w.Put(static_cast<uint32_t>(distance - 24577), 13);
    } else {
        std::abort(); // distance not covered
    }
}

inline void PutStoredBlock(BitWriter& w, bool last, const std::vector<uint8_t>& data) {
    w.Put(last ? 1 : 0, 1);
    w.Put(0, 2);
    w.Align();
    const uint32_t length = static_cast<uint32_t>(data.size());
    w.Put(length, 16);
    w.Put(length ^ 0xFFFF, 16);
    for (uint8_t byte : data) {
        w.PutByte(byte);
    }
}

// One symbol of the code-length code and its extra bits.
struct CodeLengthSymbol {
    int symbol;
    uint32_t extra;
};

// One code-length symbol per length: no runs.
inline std::vector<CodeLengthSymbol> PlainLengths(const std::vector<int>& lengths) {
    std::vector<CodeLengthSymbol> sequence;
    for (int length : lengths) {
        sequence.push_back({length, 0});
    }
    return sequence;
}

const int kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A complete code-length code in which all 19 symbols have a code: 13 of 4 bits, 6 of 5 bits.
inline std::vector<int> AllCodeLengthSymbols() {
    std::vector<int> lengths(19, 4);
    for (int s : {13, 14, 15, 16, 17, 18}) {
        lengths[s] = 5;
    }
    return lengths;
}

inline int ExtraBitsOf(int symbol) {
    return symbol == 16 ? 2 : symbol == 17 ? 3 : 7;
}

// A dynamic block's header: the three counts as given (so that they may be out of range), the
// code-length code's lengths (by symbol, the first codeLengthCount of them in header order), and
// the sequence of code-length symbols.
inline void PutDynamicHeader(BitWriter& w, bool last, int hlit, int hdist, int codeLengthCount,
                             const std::vector<int>& codeLengthLengths,
                             const std::vector<CodeLengthSymbol>& sequence) {
    w.Put(last ? 1 : 0, 1);
    w.Put(2, 2);
    w.Put(static_cast<uint32_t>(hlit), 5);
    w.Put(static_cast<uint32_t>(hdist), 5);
    w.Put(static_cast<uint32_t>(codeLengthCount - 4), 4);
    for (int j = 0; j < codeLengthCount; ++j) {
        w.Put(static_cast<uint32_t>(codeLengthLengths[kCodeLengthOrder[j]]), 3);
    }
    const std::vector<uint32_t> codes = CanonicalCodes(codeLengthLengths);
    for (const CodeLengthSymbol& item : sequence) {
        w.PutCode(codes[item.symbol], codeLengthLengths[item.symbol]);
        if (item.symbol >= 16) {
            w.Put(item.extra, ExtraBitsOf(item.symbol));
        }
    }
}
